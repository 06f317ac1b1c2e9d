"""quickfp.dask.fingerprint_tree with the walk's options: the bytes qfpsum -r
writes on both streams with --exclude, -L and -x, and their status, however
the walk is split into tasks."""
import logging
import os
import subprocess

import pytest

distributed = pytest.importorskip("distributed")
from quickfp.dask import fingerprint_tree, submit_tree  # noqa: E402

from odd_tree import make_odd_tree, unlock  # noqa: E402


@pytest.fixture(scope="module")
def client():
    cluster = distributed.LocalCluster(
        n_workers=2, threads_per_worker=2, processes=True,
        dashboard_address=None, silence_logs=logging.CRITICAL)
    with distributed.Client(cluster) as client:
        yield client
    cluster.close()


@pytest.fixture
def tree(tmp_path):
    """The odd tree, with links back into it for -L: one to the root from
    a folder below it, one to the folder it is in, named so that a message
    quotes it."""
    root = make_odd_tree(tmp_path / "tree", bulk=60)
    os.symlink(b"..", os.path.join(root, b"sub", b"up"))
    os.symlink(b".", os.path.join(root, b"d1", b"it's\nhere"))
    yield root
    unlock(root)


def qfpsum(tool, root, options):
    return subprocess.run([tool, "-r", *options, root], capture_output=True,
                          timeout=60)


def assert_same_bytes(got, expected):
    assert got.lines == expected.stdout
    assert got.errors == expected.stderr
    assert got.failed == (expected.returncode == 1)


# (qfpsum's options, fingerprint_tree's) for each case.
CASES = {
    "exclude a name": (["--exclude=*.txt"], dict(exclude=["*.txt"])),
    "exclude folders": (["--exclude=d1/", "--exclude=sub"],
                        dict(exclude=[b"d1/", "sub"])),
    "exclude a path": (["--exclude=d0/d1/*"], dict(exclude=["d0/d1/*"])),
    "patterns that match nothing, one quoted": (
        ["--exclude=no-such-*", "--exclude=empty", "--exclude=no such\n"],
        dict(exclude=["no-such-*", "empty", b"no such\n"])),
    "follow links, loops reported": (["-L"], dict(follow_links=True)),
    "follow links, one file system": (
        ["-L", "-x"], dict(follow_links=True, one_file_system=True)),
    "follow links, excluded below a link": (
        ["-L", "--exclude=link-to-dir/B"],
        dict(follow_links=True, exclude=["link-to-dir/B"])),
}


@pytest.mark.parametrize("task_files", [1, 10000])
@pytest.mark.parametrize("case", CASES)
def test_the_bytes_of_qfpsum_with_its_options(client, qfpsum_tool, tree,
                                              case, task_files):
    options, keywords = CASES[case]
    expected = qfpsum(qfpsum_tool, tree, options)
    got = fingerprint_tree(tree, client, task_files=task_files, jobs=2,
                           **keywords)
    assert_same_bytes(got, expected)
    if "follow_links" in keywords:
        assert b"/d1/it'\\''s'$'\\n''here': file system loop" in got.errors


def test_another_file_system_is_left_out_with_x(client, qfpsum_tool, tree):
    # A folder of another device, reached through a link that -L follows.
    other = "/dev/shm"
    if not os.path.isdir(other) or os.stat(other).st_dev == os.stat(tree).st_dev:
        pytest.skip("no folder of another file system at hand")
    elsewhere = os.path.join(os.fsencode(other), b"quickfp-dask-%d" % os.getpid())
    os.makedirs(elsewhere)
    try:
        with open(os.path.join(elsewhere, b"far"), "wb") as f:
            f.write(b"on another file system")
        os.symlink(elsewhere, os.path.join(tree, b"to-elsewhere"))
        for options, keywords in [
                (["-L"], dict(follow_links=True)),
                (["-L", "-x"], dict(follow_links=True, one_file_system=True))]:
            expected = qfpsum(qfpsum_tool, tree, options)
            got = fingerprint_tree(tree, client, task_files=7, **keywords)
            assert_same_bytes(got, expected)
            assert (b"to-elsewhere/far\n" in got.lines) == ("-x" not in options)
    finally:
        os.remove(os.path.join(elsewhere, b"far"))
        os.rmdir(elsewhere)


def test_a_future_takes_the_options_too(client, qfpsum_tool, tree):
    expected = qfpsum(qfpsum_tool, tree, ["-L", "--exclude=sub/"])
    got = submit_tree(tree, client, task_files=5, follow_links=True,
                      exclude=["sub/"]).result(timeout=60)
    assert_same_bytes(got, expected)


def test_one_pattern_alone_is_refused(client, tree):
    with pytest.raises(TypeError):
        fingerprint_tree(tree, client, exclude="*.txt")
