// quickfp.fingerprint: one file, as a plain CPython function, since its
// caller pays for every step of a call that is itself a few system calls.
#ifndef QUICKFP_PYTHON_FINGERPRINT_CALL_H_
#define QUICKFP_PYTHON_FINGERPRINT_CALL_H_

#include <pybind11/pybind11.h>

namespace quickfp::python {

namespace py = pybind11;

/// Adds fingerprint(path) and fingerprint_bytes(data) to `module`.
void AddFingerprint(py::module_& module);

}  // namespace quickfp::python

#endif  // QUICKFP_PYTHON_FINGERPRINT_CALL_H_
