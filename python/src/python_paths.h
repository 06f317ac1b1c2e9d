// Python's paths (str, bytes, os.PathLike) as the OS's bytes, and the values
// quickfp gives Python back: results, and OSError as Python's own calls
// raise it.
#ifndef QUICKFP_PYTHON_PYTHON_PATHS_H_
#define QUICKFP_PYTHON_PYTHON_PATHS_H_

#include <pybind11/pybind11.h>
#include <quickfp/batch.h>

namespace quickfp::python {

namespace py = pybind11;

/// Sets `text` to the OS's bytes for `path` as os.fsencode gives them;
/// raises TypeError for what is no path and ValueError for a NUL in it.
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
