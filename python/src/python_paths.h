// Python's paths (str, bytes, os.PathLike) as the OS's bytes, and the values
// quickfp gives Python back: results, and OSError as Python's own calls
// raise it.
#ifndef QUICKFP_PYTHON_PYTHON_PATHS_H_
#define QUICKFP_PYTHON_PYTHON_PATHS_H_

#include <pybind11/pybind11.h>
#include <quickfp/batch.h>

#include <cstddef>

namespace quickfp::python {

namespace py = pybind11;

/// The OS's bytes for a Python path (str, bytes, os.PathLike) as
/// os.fsencode gives them, NUL-terminated: borrowed from a str of ASCII or a
/// bytes object (which must outlive it), else made and held. Raises
/// TypeError for what is no path and ValueError for a NUL in it.
class NativePath {
 public:
  explicit NativePath(py::handle path);

  /// The bytes, NUL-terminated.
  [[nodiscard]] const char* Data() const { return data_; }
  /// How many bytes, the NUL not counted.
  [[nodiscard]] std::size_t Size() const { return size_; }

 private:
  py::object held_;  // what os.fspath and os.fsencode made, if anything
  const char* data_ = nullptr;
  std::size_t size_ = 0;
};

/// Sets `text` to the bytes of NativePath(path).
void AssignPathText(PathText& text, py::handle path);

/// The OSError (FileNotFoundError, ...) for the failed `result` of
/// `filename`, as os.stat would make it; quickfp.ShortFileError for a file
/// shorter than its size.
py::object FailureOf(const FileResult& result, py::handle filename);

/// A quickfp.FileResult of `path` and `result`.
py::object ResultValue(py::handle path, const FileResult& result);

/// Makes quickfp.FileResult and quickfp.ShortFileError in `module`.
void AddValueTypes(py::module_& module);

}  // namespace quickfp::python

#endif  // QUICKFP_PYTHON_PYTHON_PATHS_H_
