#!/usr/bin/env python3
"""qfpsum.exe's --progress on a real console: Wine gives the program one when
its standard error is a pseudo-terminal (see
tests/quickfp/console_windows_test.py, whose runs these are).

Usage: progress_console_windows_test.py WINE QFPSUM_EXE [unittest arguments]
"""
import os
import re
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "quickfp"))
import console_windows_test as console  # noqa: E402


def shown(written):
    """The console's bytes without the cursor's hide and show sequences."""
    return written.replace(console.HIDE, b"").replace(console.SHOW, b"")


class ProgressConsoleTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        for i in range(30):
            with open(os.path.join(self.folder.name, f"f{i:02d}"), "wb") as f:
                f.write(b"x" * (i + 1))
        self.tree = console.windows_path(self.folder.name)

    def tearDown(self):
        self.folder.cleanup()

    def test_the_line_is_redrawn_in_place_and_ended(self):
        status, written, out = console.run(["-r", "--progress", self.tree],
                                           "stderr")
        # The console writes a carriage return at the line's start as
        # nothing, and the last line feed as CR LF.
        self.assertRegex(
            shown(written),
            rb"^(\r?[0-9]+ files, [0-9]+ files/s[^\r\n]*)*"
            rb"\r?30 files, [0-9]+ files/s, 0 left, 0:00:00 left\r\n$")
        self.assertEqual(out.count(b"\n"), 30)
        self.assertEqual(status, 0)

    def test_nothing_is_shown_unasked(self):
        status, written, out = console.run(["-r", self.tree], "stderr")
        self.assertEqual(written, b"")
        self.assertEqual(out.count(b"\n"), 30)
        self.assertEqual(status, 0)


if __name__ == "__main__":
    console.WINE, console.TOOL = sys.argv[1:3]
    unittest.main(argv=sys.argv[:1] + sys.argv[3:], verbosity=2)
