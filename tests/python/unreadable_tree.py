"""fingerprint_tree beside qfpsum -r on a tree with a folder and a file this
user cannot read, on a LocalCluster of two worker processes. Prints
qfpsum's reports and exits 0 when both give the same; run by test_dask.py
as a user who is not root.

Usage: unreadable_tree.py QFPSUM
"""
import logging
import os
import shutil
import subprocess
import sys
import tempfile

import distributed
from quickfp.dask import fingerprint_tree

from odd_tree import make_odd_tree, unlock


def main():
    if os.geteuid() == 0:
        sys.exit("unreadable_tree.py: run as a user who is not root")
    top = tempfile.mkdtemp(prefix="quickfp-dask-")
    root = make_odd_tree(os.path.join(top, "tree"), bulk=50)
    try:
        expected = subprocess.run([sys.argv[1], "-r", root], capture_output=True,
                                  timeout=60)
        cluster = distributed.LocalCluster(
            n_workers=2, threads_per_worker=1, processes=True,
            dashboard_address=None, silence_logs=logging.CRITICAL,
            local_directory=top)
        with cluster, distributed.Client(cluster) as client:
            got = fingerprint_tree(root, client, task_files=5)
        same = (got.lines == expected.stdout and
                sorted(got.errors.splitlines()) == sorted(expected.stderr.splitlines())
                and got.failed and expected.returncode == 1)
        sys.stdout.buffer.write(expected.stderr)
        if not same:
            sys.stdout.buffer.write(b"differs:\n" + got.errors + got.lines)
            sys.exit(1)
    finally:
        unlock(root)
        shutil.rmtree(top, ignore_errors=True)


if __name__ == "__main__":
    main()
