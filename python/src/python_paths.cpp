// Python's paths as the OS's bytes, and quickfp's values for Python.
#include "python_paths.h"

#include <cstring>

namespace quickfp::python {

namespace {

// Both pointers stay null until AddValueTypes fills them, so it must run before FailureOf reports
// a short file or ResultValue builds a tuple. Each keeps a strong reference of its own.
PyTypeObject* result_type = nullptr;   // quickfp.FileResult
PyObject* short_file_error = nullptr;  // quickfp.ShortFileError

// Raises ValueError as os.fspath's callers do for a NUL in a path.
[[noreturn]] void EmbeddedNul() {
  PyErr_SetString(PyExc_ValueError, "embedded null byte");
  throw py::error_already_set();
}

}  // namespace

NativePath::NativePath(py::handle path) {
  PyObject* bytes = path.ptr();
  // A str of ASCII is its own bytes in any file system encoding Python uses
  // on POSIX, and CPython keeps them NUL-terminated; the rest goes through
  // os.fsencode's encoding.
  if (PyUnicode_Check(bytes) && PyUnicode_IS_ASCII(bytes)) {
    Py_ssize_t length = 0;
    data_ = PyUnicode_AsUTF8AndSize(bytes, &length);
    if (data_ == nullptr) throw py::error_already_set();
    size_ = static_cast<std::size_t>(length);
  } else {
    if (!PyBytes_Check(bytes)) {
      // PyOS_FSPath hands back a str or bytes unchanged, asks a path object for its __fspath__,
      // and raises TypeError for the rest. What it yields is str or bytes, so after the encoding
      // below the unchecked PyBytes macros are given a bytes object.
      held_ = py::reinterpret_steal<py::object>(PyOS_FSPath(bytes));
      if (!held_) throw py::error_already_set();
      if (PyUnicode_Check(held_.ptr())) {
        // The encoded bytes are made before the assignment drops the str they come from.
        held_ = py::reinterpret_steal<py::object>(
            PyUnicode_EncodeFSDefault(held_.ptr()));
        if (!held_) throw py::error_already_set();
      }
      bytes = held_.ptr();
    }
    data_ = PyBytes_AS_STRING(bytes);
    size_ = static_cast<std::size_t>(PyBytes_GET_SIZE(bytes));
  }
  // The OS would stop at the first NUL and open another, shorter path, so the whole counted length
  // is searched.
  if (std::memchr(data_, 0, size_) != nullptr) {
    EmbeddedNul();
  }
}

void AssignPathText(PathText& text, py::handle path) {
  const NativePath native(path);
  text.assign(native.Data(), native.Size());
}

// The three arguments become errno, strerror and filename. With OSError itself as the type, the
// code picks the subclass: 2 (ENOENT) gives FileNotFoundError. A short file has no OS error, so
// its code is None.
py::object FailureOf(const FileResult& result, py::handle filename) {
  const std::string text = FailureText(result);
  py::object code = py::none();
  PyObject* type = PyExc_OSError;  // OSError(errno, ...) picks its subclass
  if (result.status == FileStatus::kShortFile) {
    type = short_file_error;
  } else {
    code = py::int_(result.error);
  }
  return py::reinterpret_borrow<py::object>(type)(code, py::str(text),
                                                  filename);
}

py::object ResultValue(py::handle path, const FileResult& result) {
  // A namedtuple is a tuple of its type, made here as a tuple is, without a
  // call of its __new__.
  py::object value =
      py::reinterpret_steal<py::object>(result_type->tp_alloc(result_type, 4));
  if (!value) throw py::error_already_set();
  PyObject* fingerprint = Py_None;
  PyObject* size = Py_None;
  PyObject* error = Py_None;
  // PyTuple_SET_ITEM takes over a reference, so each slot must own one: success adds one to None
  // for error, failure two for fingerprint and size.
  if (result.status == FileStatus::kOk) {
    fingerprint = PyUnicode_FromStringAndSize(
        result.fingerprint.data(),
        static_cast<Py_ssize_t>(result.fingerprint.size()));
    if (fingerprint == nullptr) throw py::error_already_set();
    size = PyLong_FromLongLong(result.size);
    if (size == nullptr) {
      // The fingerprint is still a raw owned pointer here, not yet in the tuple, so nothing else
      // would release it.
      Py_DECREF(fingerprint);
      throw py::error_already_set();
    }
    Py_INCREF(Py_None);
  } else {
    error = FailureOf(result, path).release().ptr();
    Py_INCREF(Py_None);
    Py_INCREF(Py_None);
  }
  // From here nothing throws. The order of the slots must match the field names given to
  // namedtuple in AddValueTypes.
  PyTuple_SET_ITEM(value.ptr(), 0, path.inc_ref().ptr());
  PyTuple_SET_ITEM(value.ptr(), 1, fingerprint);
  PyTuple_SET_ITEM(value.ptr(), 2, size);
  PyTuple_SET_ITEM(value.ptr(), 3, error);
  return value;
}

void AddValueTypes(py::module_& module) {
  py::object type =
      py::module_::import("collections")
          .attr("namedtuple")(
              "FileResult",
              py::make_tuple("path", "fingerprint", "size", "error"),
              py::arg("module") = "quickfp");
  type.attr("__doc__") =
      "What became of one file of fingerprint_files: (path, fingerprint, "
      "size, error), a failure as its OSError in error.";
  const char* const docs[][2] = {
      {"path", "the path as the iterable gave it"},
      {"fingerprint",
       "the fingerprint as quickfp -md5 prints it; None on failure"},
      {"size", "the file's size in bytes; None on failure"},
      {"error", "None, or the OSError that os.stat would raise for it"}};
  for (const auto& [field, doc] : docs) {
    type.attr(field).attr("__doc__") = doc;
  }
  // This extra reference belongs to the static pointer, so the type outlives a deletion of the
  // module's attribute.
  result_type = reinterpret_cast<PyTypeObject*>(type.inc_ref().ptr());
  module.add_object("FileResult", type);
  short_file_error = PyErr_NewExceptionWithDoc(
      "quickfp.ShortFileError",
      "A file held fewer bytes than its size promised (errno is None).",
      PyExc_OSError, nullptr);
  if (short_file_error == nullptr) throw py::error_already_set();
  // The new exception's first reference stays with the static pointer; the module gets another.
  module.add_object("ShortFileError",
                    py::reinterpret_borrow<py::object>(short_file_error));
}

}  // namespace quickfp::python
