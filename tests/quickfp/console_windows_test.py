#!/usr/bin/env python3
"""quickfp.exe on a real console: Wine gives a program one when its standard
output or standard error is a pseudo-terminal, and writes what the program
writes there, each write bracketed by the cursor's hide and show sequences.

Usage: console_windows_test.py WINE TOOL_EXE [unittest arguments]
"""
import os
import pty
import re
import selectors
import signal
import subprocess
import sys
import tempfile
import time
import tty
import unittest

WINE = TOOL = ""
DEADLINE_SECONDS = 20
HIDE, SHOW = b"\x1b[?25l", b"\x1b[?25h"


def windows_path(path):
    """The path of a Linux file through Wine's drive Z:, the Unix root."""
    return "Z:" + path.replace("/", "\\")


def run(arguments, console_stream, other_side_gone=False):
    """Runs the tool with `arguments`, the stream named `console_stream`
    ("stdout" or "stderr") a pty in raw mode and the other one a pipe.
    Returns (status, console bytes, pipe bytes); kills the run at the deadline
    and fails the test then."""
    master, slave = pty.openpty()
    tty.setraw(slave)
    if other_side_gone:
        os.close(master)
    streams = {"stdout": subprocess.PIPE, "stderr": subprocess.PIPE}
    streams[console_stream] = slave
    # A session of its own, so that the deadline's kill reaches Wine's
    # console host too.
    process = subprocess.Popen([WINE, TOOL] + arguments,
                               stdin=subprocess.DEVNULL,
                               start_new_session=True, **streams)
    os.close(slave)
    pipe = process.stdout if console_stream == "stderr" else process.stderr
    pipe_descriptor = pipe.fileno()
    collected = {pipe_descriptor: b""}
    if not other_side_gone:
        collected[master] = b""
    selector = selectors.DefaultSelector()
    for descriptor in collected:
        selector.register(descriptor, selectors.EVENT_READ)
    deadline = time.monotonic() + DEADLINE_SECONDS
    try:
        while selector.get_map():
            left = deadline - time.monotonic()
            ready = selector.select(left) if left > 0 else []
            if not ready:
                os.killpg(process.pid, signal.SIGKILL)
                raise AssertionError(f"killed at the deadline: {arguments}")
            for key, _ in ready:
                try:
                    chunk = os.read(key.fd, 4096)
                except OSError:  # the pty's slave side is closed
                    chunk = b""
                if chunk:
                    collected[key.fd] += chunk
                else:
                    selector.unregister(key.fd)
        status = process.wait(max(deadline - time.monotonic(), 0))
    finally:
        selector.close()
        pipe.close()
        if not other_side_gone:
            os.close(master)
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
    return status, collected.get(master, b""), collected[pipe_descriptor]


def report(class_name, message):
    """The pattern of a failure report's bytes, without the CR LF after it."""
    return (b"Exception " + class_name + rb" in module quickfp\.exe at "
            rb"[0-9A-F]{16}\.\r\n" + message + rb"\.\r\n")


class ConsoleTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.thirty_a = os.path.join(self.folder.name, "a.bin")
        with open(self.thirty_a, "wb") as file:
            file.write(b"A" * 30)

    def tearDown(self):
        self.folder.cleanup()

    def test_each_line_is_one_write_to_the_console(self):
        cases = [
            (self.thirty_a, HIDE + b"656565\r\n" + SHOW + HIDE + b"30\r\n" + SHOW),
            (os.path.join(self.folder.name, "missing.bin"), b""),
        ]
        for path, console in cases:
            with self.subTest(path=path):
                status, written, err = run(["-md5", windows_path(path)],
                                           "stdout")
                self.assertEqual(written, console)
                self.assertEqual(err, b"")
                self.assertEqual(status, 0)

    def test_a_console_whose_other_side_has_gone_fails_the_first_line(self):
        # Wine answers a write there with ERROR_NOT_READY.
        status, _, err = run(["-md5", windows_path(self.thirty_a)], "stdout",
                             other_side_gone=True)
        self.assertRegex(err, b"^" + report(b"EInOutError", b"I/O error 21") +
                         b"\r\n$")
        self.assertEqual(status, 1)

    def test_a_report_on_a_console_is_written_in_two_writes(self):
        attribute = "/sys/devices/system/cpu/online"
        if not os.path.exists(attribute):
            self.skipTest("no sysfs attribute file here")
        # A file that holds fewer bytes than its size: a read error.
        status, written, out = run(["-md5", windows_path(attribute)], "stderr")
        # The report, then CR LF alone, which the console writes unbracketed.
        self.assertRegex(written, b"^" + re.escape(HIDE) +
                         report(b"EReadError", b"Stream read error") +
                         re.escape(SHOW) + b"\r\n$")
        self.assertEqual(out, b"")
        self.assertEqual(status, 1)


if __name__ == "__main__":
    WINE, TOOL = sys.argv[1:3]
    unittest.main(argv=sys.argv[:1] + sys.argv[3:], verbosity=2)
