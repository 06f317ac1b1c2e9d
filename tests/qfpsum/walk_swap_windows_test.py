#!/usr/bin/env python3
"""qfpsum.exe's walk stays in its tree under Wine while folders are swapped
for links to a folder outside it: the run is held by a pipe nobody reads
until the swap is done, with "a" listed and its files on their way and "b"
not yet listed; then no line may name a file outside the tree.

Usage: walk_swap_windows_test.py WINE QFPSUM_EXE [unittest arguments]
"""
import array
import fcntl
import os
import subprocess
import sys
import tempfile
import termios
import time
import unittest

WINE = []
TOOL = ""
DEADLINE_SECONDS = 40
F_GETPIPE_SZ = 1032
FILES = 10000
FILLER = "n" * 150  # long names: few lines fill the pipe


class WalkSwapTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory(prefix="qfpsum-swap-")
        self.root = self.dir.name
        self.names = [FILLER + str(100000 + i) for i in range(FILES)]
        os.makedirs(self.path("tree/a"))
        os.makedirs(self.path("tree/b"))
        os.makedirs(self.path("outside"))
        for name in self.names:
            with open(self.path("tree/a", name), "w") as file:
                file.write("x")
        # Files of a's names outside the tree, sparse, of a size of their own.
        for name in self.names:
            with open(self.path("outside", name), "w") as file:
                file.truncate(7777)
        with open(self.path("outside/secret-name"), "w") as file:
            file.write("never listed")
        with open(self.path("tree/b/inside"), "w") as file:
            file.write("listed only if b is walked before the swap")

    def tearDown(self):
        self.dir.cleanup()

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def run_swapped(self, jobs):
        with open(self.path("err"), "w+b") as err:
            run = subprocess.Popen(WINE + [TOOL, jobs, "-r", "tree"],
                                   cwd=self.root, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=err)
            try:
                # Held once the pipe is full: the walk is then at most the
                # lines of qfpsum's buffer and the names it takes ahead past
                # the lines in the pipe, far from the end of "a".
                capacity = fcntl.fcntl(run.stdout, F_GETPIPE_SZ)
                deadline = time.monotonic() + DEADLINE_SECONDS
                # A write of whole lines into a pipe is at most 4096 bytes
                # and waits for room for all of it: the pipe holds more than
                # its capacity less 4096 bytes once the run is held.
                held = array.array("i", [0])
                while held[0] <= capacity - 4096:
                    self.assertIsNone(run.poll(), "the run ended unheld")
                    self.assertLess(time.monotonic(), deadline, "never held")
                    time.sleep(0.01)
                    fcntl.ioctl(run.stdout, termios.FIONREAD, held)
                os.rename(self.path("tree/a"), self.path("a.listed"))
                os.rename(self.path("tree/b"), self.path("b.unlisted"))
                os.symlink("../outside", self.path("tree/a"))
                os.symlink("../outside", self.path("tree/b"))
                out = run.communicate(timeout=DEADLINE_SECONDS)[0]
            finally:
                run.kill()
                run.wait()
                for name in ("a", "b"):
                    if os.path.islink(self.path("tree", name)):
                        os.remove(self.path("tree", name))
                os.rename(self.path("a.listed"), self.path("tree/a"))
                os.rename(self.path("b.unlisted"), self.path("tree/b"))
            err.seek(0)
            return out.decode("utf-8"), err.read().decode("utf-8"), run.returncode

    def test_no_line_names_a_file_outside_the_tree(self):
        for jobs in ("-j1", "-j4"):
            with self.subTest(jobs=jobs):
                out, err, status = self.run_swapped(jobs)
                lines = out.splitlines()
                self.assertTrue(lines)
                listed = "000 1  tree\\a\\" + FILLER
                outside = [line for line in lines if not line.startswith(listed)]
                self.assertEqual(outside[:1], [])
                self.assertIn("qfpsum: tree\\b: ", err)
                self.assertNotIn("inside", err)
                self.assertNotIn("secret", err)
                self.assertEqual(status, 1)


if __name__ == "__main__":
    WINE, TOOL = [sys.argv[1]], sys.argv[2]
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:])
