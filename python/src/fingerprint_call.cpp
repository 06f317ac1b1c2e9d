// quickfp.fingerprint through CPython's vectorcall protocol: no dispatch of
// overloads, no copy of a path Python holds as bytes already, no objects but
// the result.
#include "fingerprint_call.h"

#include <quickfp/fingerprint.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <string>

#include "descriptor_window.h"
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

// The descriptor `file` gives, as os.fstat takes one: an int, or what an
// open file's fileno() returns; -1 for a path (str, bytes, os.PathLike).
int DescriptorOf(PyObject* file) {
  if (PyUnicode_Check(file) || PyBytes_Check(file)) return -1;
  if (!PyLong_Check(file)) {
    if (PyObject_HasAttrString(file, "__fspath__") != 0 ||
        PyObject_HasAttrString(file, "fileno") == 0) {
      return -1;
    }
  }
  const int descriptor = PyObject_AsFileDescriptor(file);
  if (descriptor < 0) throw py::error_already_set();
  return descriptor;
}

// The tuple (fingerprint, size), or nullptr with MemoryError set.
PyObject* FingerprintTuple(const std::string& text, std::int64_t size) {
  py::object fingerprint =
      py::reinterpret_steal<py::object>(PyUnicode_FromStringAndSize(
          text.data(), static_cast<Py_ssize_t>(text.size())));
  py::object length =
      py::reinterpret_steal<py::object>(PyLong_FromLongLong(size));
  PyObject* result = PyTuple_New(2);
  if (!fingerprint || !length || result == nullptr) {
    Py_XDECREF(result);
    return nullptr;
  }
  PyTuple_SET_ITEM(result, 0, fingerprint.release().ptr());
  PyTuple_SET_ITEM(result, 1, length.release().ptr());
  return result;
}

// (fingerprint, size) of a window read, or nullptr with its OSError set,
// `filename` in it.
PyObject* ResultOf(const WindowRead& read, const WindowBuffer& window,
                   PyObject* filename) {
  if (read.status != FileStatus::kOk) {
    const FileResult failed{read.status, std::string(), 0, read.error};
    const py::object error = FailureOf(failed, filename);
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())),
                    error.ptr());
    return nullptr;
  }
  const std::string text =
      FingerprintText(SumWindow(std::span(window.data(), read.length)));
  return FingerprintTuple(text, read.size);
}

PyObject* Fingerprint(PyObject* /*module*/, PyObject* const* args,
                      Py_ssize_t nargs, PyObject* kwnames) {
  PyObject* path = PathArgument(args, nargs, kwnames);
  if (path == nullptr) return nullptr;
  try {
    WindowBuffer window;
    WindowRead read;
    const int descriptor = DescriptorOf(path);
    if (descriptor >= 0) {
      {
        const WithoutGil without_gil;
        read = ReadDescriptorWindow(descriptor, window);
      }
      return ResultOf(read, window, Py_None);
    }
    const NativePath native{py::handle(path)};
    {
      const WithoutGil without_gil;
      read = ReadWindow(native.Data(), window);
    }
    return ResultOf(read, window, path);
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
    "quickfp -md5 prints it, and its size. `path` may also be an open file "
    "(anything with fileno()) or a descriptor: it is read from offset 0, "
    "its position left as it was (flush a file being written first). "
    "Raises OSError, with errno and filename, for a file that cannot be "
    "opened or read, ShortFileError for one that held less than its size."};

PyObject* FingerprintBytes(PyObject* /*module*/, PyObject* data) {
  Py_buffer view;
  if (PyObject_GetBuffer(data, &view, PyBUF_SIMPLE) != 0) return nullptr;
  PyObject* result = nullptr;
  try {
    const auto* bytes = static_cast<const std::uint8_t*>(view.buf);
    const std::size_t length = static_cast<std::size_t>(view.len);
    const std::string text =
        FingerprintText(SumWindow(std::span(bytes, WindowLength(view.len))));
    result = FingerprintTuple(text, static_cast<std::int64_t>(length));
  } catch (py::error_already_set& error) {
    error.restore();
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  }
  PyBuffer_Release(&view);
  return result;
}

PyMethodDef fingerprint_bytes_method = {
    "fingerprint_bytes", &FingerprintBytes, METH_O,
    "fingerprint_bytes($module, data, /)\n--\n\n"
    "fingerprint_bytes(data) -> (fingerprint, size)\n\n"
    "The fingerprint of a file holding the bytes of `data` (bytes, "
    "bytearray, memoryview or any contiguous buffer), and its size, "
    "the buffer's length in bytes."};

}  // namespace

void AddFingerprint(py::module_& module) {
  py::object function = py::reinterpret_steal<py::object>(PyCFunction_NewEx(
      &fingerprint_method, module.ptr(), module.attr("__name__").ptr()));
  if (!function) throw py::error_already_set();
  module.add_object("fingerprint", function);
  py::object of_bytes = py::reinterpret_steal<py::object>(PyCFunction_NewEx(
      &fingerprint_bytes_method, module.ptr(), module.attr("__name__").ptr()));
  if (!of_bytes) throw py::error_already_set();
  module.add_object("fingerprint_bytes", of_bytes);
}

}  // namespace quickfp::python
