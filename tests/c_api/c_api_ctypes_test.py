"""The C interface from Python's ctypes: one file, a failure and a batch.

Usage: c_api_ctypes_test.py LIBRARY DIR
"""
import ctypes
import errno
import os
import sys
import unittest

LIBRARY, FOLDER = sys.argv[1], sys.argv[2]


class Result(ctypes.Structure):
    _fields_ = [("status", ctypes.c_int32), ("os_error", ctypes.c_int32),
                ("size", ctypes.c_int64), ("fingerprint", ctypes.c_char * 19)]


NEXT = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p,
                        ctypes.POINTER(ctypes.c_char_p))
TAKE = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_char_p,
                        ctypes.POINTER(Result))


def reference(data):
    sums = [0, 0, 0]
    for k, i in enumerate(range(9, min(len(data), 32765), 10)):
        sums[k % 3] += data[i]
    return "".join(map(str, sums)).encode()


class CtypesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.lib = ctypes.CDLL(LIBRARY)
        cls.lib.quickfp_fingerprint.argtypes = [ctypes.c_char_p,
                                                ctypes.POINTER(Result)]
        cls.lib.quickfp_failure_text.restype = ctypes.c_size_t
        cls.lib.quickfp_failure_text.argtypes = [
            ctypes.POINTER(Result), ctypes.c_char_p, ctypes.c_size_t]
        cls.lib.quickfp_fingerprint_files.argtypes = [
            NEXT, TAKE, ctypes.c_void_p, ctypes.c_uint]
        cls.files = []
        for i in range(200):
            path = os.path.join(FOLDER, f"ctypes-{i}").encode()
            data = bytes((j * i) % 256 for j in range(i * 211))
            with open(path, "wb") as f:
                f.write(data)
            cls.files.append((path, reference(data), len(data)))

    def test_one_file_and_a_failure(self):
        result = Result()
        for path, fingerprint, size in self.files[:20]:
            self.assertEqual(self.lib.quickfp_fingerprint(path, result), 0)
            self.assertEqual((result.fingerprint, result.size),
                             (fingerprint, size))
        missing = os.path.join(FOLDER, "ctypes-missing").encode()
        self.assertEqual(self.lib.quickfp_fingerprint(missing, result), 1)
        self.assertEqual(result.os_error, errno.ENOENT)
        text = ctypes.create_string_buffer(100)
        length = self.lib.quickfp_failure_text(result, text, 100)
        self.assertEqual(text.value, os.strerror(errno.ENOENT).encode())
        self.assertEqual(length, len(text.value))

    def test_batch_in_order(self):
        paths = [p for p, _, _ in self.files]
        paths.insert(7, b"/nonexistent/ctypes")
        given = iter(paths)
        taken = []
        keep = []  # the texts handed out, alive until the batch copies them

        @NEXT
        def next_path(_, out):
            path = next(given, None)
            if path is None:
                return 0
            keep.append(ctypes.c_char_p(path))
            out[0] = keep[-1]
            return 1

        @TAKE
        def take(_, path, result):
            r = result.contents
            taken.append((path, r.status, r.fingerprint, r.size))
            return 0

        self.assertEqual(self.lib.quickfp_fingerprint_files(
            next_path, take, None, 4), 0)
        expected = [(p, 0, f, s) for p, f, s in self.files]
        expected.insert(7, (b"/nonexistent/ctypes", 1, b"", 0))
        self.assertEqual(taken, expected)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
