#!/usr/bin/env python3
"""qfpsum.exe's -L under Wine, which shows a Linux link to a folder as a
reparse point: the walk enters it with -L only, and a link back into the
walk is a loop, reported once.

Usage: follow_windows_test.py WINE QFPSUM_EXE [unittest arguments]
"""
import os
import subprocess
import sys
import tempfile
import unittest

WINE = TOOL = ""
DEADLINE_SECONDS = 20


class FollowTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory(prefix="qfpsum-follow-")
        self.root = self.dir.name
        for name, size in (("d/a", 1), ("d/sub/e", 22), ("elsewhere/f", 333)):
            os.makedirs(os.path.dirname(self.path(name)), exist_ok=True)
            with open(self.path(name), "w") as file:
                file.write("x" * size)
        os.symlink("../elsewhere", self.path("d/link"))
        os.symlink("..", self.path("d/sub/up"))

    def tearDown(self):
        self.dir.cleanup()

    def path(self, *names):
        return os.path.join(self.root, *names)

    def run_tool(self, *arguments):
        done = subprocess.run([WINE, TOOL, *arguments], cwd=self.root,
                              stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=DEADLINE_SECONDS)
        names = [line.split(b"  ", 1)[1] for line in done.stdout.splitlines()]
        return done.returncode, names, done.stderr

    def test_links_to_folders_are_walked_with_l_only(self):
        for jobs in ("-j1", "-j4"):
            with self.subTest(jobs=jobs):
                status, names, err = self.run_tool(jobs, "-r", "d")
                self.assertEqual(names, [b"d\\a", b"d\\sub\\e"])
                self.assertEqual((status, err), (0, b""))
                status, names, err = self.run_tool(jobs, "-r", "-L", "d")
                self.assertEqual(names,
                                 [b"d\\a", b"d\\link\\f", b"d\\sub\\e"])
                self.assertEqual(
                    err,
                    b"qfpsum: d\\sub\\up: file system loop detected, "
                    b"not walked\n")
                self.assertEqual(status, 1)


if __name__ == "__main__":
    WINE, TOOL = sys.argv[1:3]
    unittest.main(argv=sys.argv[:1] + sys.argv[3:], verbosity=2)
