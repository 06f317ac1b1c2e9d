// quickfp.fingerprint through CPython's vectorcall protocol: no dispatch of
// overloads, no copy of a path Python holds as bytes already, no objects but
// the result.
#include "fingerprint_call.h"

#include <quickfp/fingerprint.h>

#include <new>
#include <span>
#include <string>

#include "file_window.h"
#include "python_paths.h"

namespace quickfp::python {

namespace {

// The GIL let go for the scope: opening a path may wait on a slow or remote
// file system, and other Python threads must run meanwhile, as they do
// while os.stat waits.
class WithoutGil {
 public:
  WithoutGil() : state_(PyEval_SaveThread()) {}
  ~WithoutGil() { PyEval_RestoreThread(state_); }
  WithoutGil(const WithoutGil&) = delete;
  WithoutGil& operator=(const WithoutGil&) = delete;

 private:
  PyThreadState* state_;
};

// The one argument, `path`, given by position or by name; nullptr with
// TypeError set for anything else.
PyObject* PathArgument(PyObject* const* args, Py_ssize_t nargs,
                       PyObject* kwnames) {
  const Py_ssize_t named = kwnames == nullptr ? 0 : PyTuple_GET_SIZE(kwnames);
  const Py_ssize_t given = PyVectorcall_NARGS(nargs);
  if (given + named == 1) {
    if (named == 0) return args[0];
    if (PyUnicode_CompareWithASCIIString(PyTuple_GET_ITEM(kwnames, 0),
                                         "path") == 0) {
      return args[0];
    }
  }
  PyErr_SetString(PyExc_TypeError,
                  "fingerprint() takes exactly one argument, path");
  return nullptr;
}

PyObject* Fingerprint(PyObject* /*module*/, PyObject* const* args,
                      Py_ssize_t nargs, PyObject* kwnames) {
  PyObject* path = PathArgument(args, nargs, kwnames);
  if (path == nullptr) return nullptr;
  try {
    const NativePath native{py::handle(path)};
    WindowBuffer window;
    WindowRead read;
    WindowSums sums;
    {
      const WithoutGil without_gil;
      read = ReadWindow(native.Data(), window);
      if (read.status == FileStatus::kOk) {
        sums = SumWindow(std::span(window.data(), read.length));
      }
    }
    if (read.status != FileStatus::kOk) {
      const FileResult failed{read.status, std::string(), 0, read.error};
      const py::object error = FailureOf(failed, path);
      PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())),
                      error.ptr());
      return nullptr;
    }
    const std::string text = FingerprintText(sums);
    py::object fingerprint =
        py::reinterpret_steal<py::object>(PyUnicode_FromStringAndSize(
            text.data(), static_cast<Py_ssize_t>(text.size())));
    py::object size =
        py::reinterpret_steal<py::object>(PyLong_FromLongLong(read.size));
    PyObject* result = PyTuple_New(2);
    if (!fingerprint || !size || result == nullptr) {
      Py_XDECREF(result);
      return nullptr;
    }
    PyTuple_SET_ITEM(result, 0, fingerprint.release().ptr());
    PyTuple_SET_ITEM(result, 1, size.release().ptr());
    return result;
  } catch (py::error_already_set& error) {
    error.restore();
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  }
  return nullptr;
}

PyMethodDef fingerprint_method = {
    "fingerprint",
    reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&Fingerprint)),
    METH_FASTCALL | METH_KEYWORDS,
    // The signature for inspect, then the text for help().
    "fingerprint($module, path)\n--\n\n"
    "fingerprint(path) -> (fingerprint, size)\n\n"
    "The fingerprint of the file at `path` (str, bytes or os.PathLike) as "
    "quickfp -md5 prints it, and its size. Raises OSError, with errno and "
    "filename, for a file that cannot be opened or read, ShortFileError for "
    "one that held less than its size."};

}  // namespace

void AddFingerprint(py::module_& module) {
  py::object function = py::reinterpret_steal<py::object>(PyCFunction_NewEx(
      &fingerprint_method, module.ptr(), module.attr("__name__").ptr()));
  if (!function) throw py::error_already_set();
  module.add_object("fingerprint", function);
}

}  // namespace quickfp::python
