"""quickfp.dask.fingerprint_tree on a LocalCluster of worker processes: the
bytes of qfpsum -r on an odd tree however it is split, with the walk's
options too, a worker killed mid-run, and (as a user who cannot read
everything) an unreadable folder."""
import logging
import os
import shutil
import signal
import subprocess
import sys

import pytest

distributed = pytest.importorskip("distributed")
import quickfp  # noqa: E402
import quickfp.dask  # noqa: E402
from quickfp.dask import fingerprint_tree, submit_tree  # noqa: E402

from odd_tree import make_odd_tree, unlock  # noqa: E402

WORKERS = 3


@pytest.fixture(scope="module")
def client():
    cluster = distributed.LocalCluster(
        n_workers=WORKERS, threads_per_worker=2, processes=True,
        dashboard_address=None, silence_logs=logging.CRITICAL)
    with distributed.Client(cluster) as client:
        yield client
    cluster.close()


@pytest.fixture
def tree(tmp_path):
    root = make_odd_tree(tmp_path / "tree")
    yield root
    unlock(root)


def qfpsum(tool, root):
    return subprocess.run([tool, "-r", root], capture_output=True, timeout=60)


def assert_same(got, expected):
    assert got.lines == expected.stdout
    # qfpsum reports a folder it cannot read as its walk reaches it, ahead of
    # the files before it; fingerprint_tree reports each in walk order.
    assert sorted(got.errors.splitlines()) == sorted(expected.stderr.splitlines())
    assert got.failed == (expected.returncode == 1)


@pytest.mark.parametrize("task_files", [1, 13, 100000])
def test_the_bytes_of_qfpsum_however_split(client, qfpsum_tool, tree, task_files):
    got = fingerprint_tree(tree, client, task_files=task_files, jobs=2)
    assert_same(got, qfpsum(qfpsum_tool, tree))
    assert got.lines.count(b"\n") > 600


@pytest.mark.parametrize("root", [
    lambda tree: os.fsdecode(tree),
    lambda tree: tree + b"/",
    lambda tree: os.path.join(tree, b"sub"),
    lambda tree: os.path.join(tree, b"a b.txt"),
    lambda tree: os.path.join(tree, b"missing"),
])
def test_every_kind_of_root(client, qfpsum_tool, tree, root):
    name = root(tree)
    assert_same(fingerprint_tree(name, client, task_files=50),
                qfpsum(qfpsum_tool, name))


def test_written_as_it_comes(client, qfpsum_tool, tree, tmp_path):
    with open(tmp_path / "out", "wb") as out, open(tmp_path / "err", "wb") as err:
        got = fingerprint_tree(tree, client, out, err, task_files=20)
    assert (got.lines, got.errors) == (b"", b"")
    expected = qfpsum(qfpsum_tool, tree)
    assert (tmp_path / "out").read_bytes() == expected.stdout
    assert sorted((tmp_path / "err").read_bytes().splitlines()) == sorted(
        expected.stderr.splitlines())


class KillingWriter:
    """An output that kills the worker with the most tasks at its first
    line, while the rest of the tree is in flight."""

    def __init__(self, client):
        self.client = client
        self.chunks = []
        self.victim_tasks = None

    def write(self, data):
        self.chunks.append(data)
        if self.victim_tasks is None:
            pids = self.client.run(os.getpid)
            held = self.client.has_what()
            busy = self.client.processing()
            tasks = {a: len(held.get(a, ())) + len(busy.get(a, ())) for a in pids}
            victim = max(tasks, key=tasks.get)
            self.victim_tasks = tasks[victim]
            os.kill(pids[victim], signal.SIGKILL)


def test_a_worker_killed_mid_run(client, qfpsum_tool, tmp_path):
    root = make_odd_tree(tmp_path / "big", bulk=4000)
    try:
        writer = KillingWriter(client)
        got = fingerprint_tree(root, client, writer, task_files=25, jobs=1)
        assert writer.victim_tasks > 0
        got = got._replace(lines=b"".join(writer.chunks))
        assert_same(got, qfpsum(qfpsum_tool, root))
    finally:
        unlock(root)
        client.wait_for_workers(WORKERS, timeout=60)


def test_an_unreadable_folder(qfpsum_tool):
    here = os.path.dirname(os.path.abspath(__file__))
    package = os.path.dirname(os.path.dirname(os.path.abspath(quickfp.__file__)))
    command = [sys.executable, os.path.join(here, "unreadable_tree.py"),
               os.path.abspath(qfpsum_tool)]
    if os.geteuid() == 0:
        # Root reads every folder: the check runs as nobody.
        if shutil.which("setpriv") is None:
            pytest.skip("root reads every folder, and no setpriv runs as another user")
        nobody = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
        # A checkout below a folder only root may enter (mktemp -d) leaves
        # nobody unable to reach the script, the package or the tool.
        reach = subprocess.run(
            [*nobody, sys.executable, "-c",
             "import os, sys; sys.exit(not all(os.access(p, os.R_OK) "
             "for p in sys.argv[1:]))", command[1], command[2], package],
            capture_output=True, timeout=30, cwd="/")
        if reach.returncode != 0:
            pytest.skip("nobody cannot reach the checkout to run the check")
        command = [*nobody, *command]
    run = subprocess.run(command, capture_output=True, timeout=90, cwd="/",
                         env=dict(os.environ, HOME="/tmp",
                                  PYTHONPATH=os.pathsep.join([package, here])))
    assert run.returncode == 0, (run.stdout + run.stderr).decode(errors="replace")
    assert b"Permission denied" in run.stdout


def _swap_folder(tmp_path, root, swap):
    """Moves root/sub away and puts a link to "outside" (or "outside"
    itself) in its place."""
    os.rename(os.path.join(root, b"sub"), os.fsencode(tmp_path / "old-sub"))
    outside = os.fsencode(tmp_path / "outside")
    if swap == "link":
        os.symlink(outside, os.path.join(root, b"sub"))
    else:
        os.rename(outside, os.path.join(root, b"sub"))


@pytest.fixture
def swappable(tmp_path):
    """A tree of "a" and "sub/inside", and beside it a folder "outside" with
    a file "inside" of its own; its root, and that file's fingerprint."""
    root = os.fsencode(tmp_path / "tree")
    os.makedirs(os.path.join(root, b"sub"))
    with open(os.path.join(root, b"a"), "wb") as f:
        f.write(b"taken by the first task")
    with open(os.path.join(root, b"sub", b"inside"), "wb") as f:
        f.write(b"in the tree")
    outside = os.fsencode(tmp_path / "outside")
    os.makedirs(outside)
    with open(os.path.join(outside, b"inside"), "wb") as f:
        f.write(b"not in the tree, and longer")
    return root, quickfp.fingerprint(os.path.join(outside, b"inside"))


def test_a_folder_swapped_for_a_link_between_tasks_is_not_entered(
        tmp_path, swappable):
    # A task lists the root and leaves "sub" to another; "sub" is then a
    # link to a folder outside the tree. The later task must not list it.
    from quickfp import dask as walk
    root, secret = swappable
    parts = walk._walk_part(root, [("dir", (), 0)], 1, 1)
    rest = [item for kind, *run in parts[1:] for item in run[0]]
    assert [item[:2] for item in rest] == [("dir", (b"sub",))]
    _swap_folder(tmp_path, root, "link")
    later = walk._walk_part(root, rest, 100, 1)
    assert b"inside" not in later[0][1]
    assert b"%s %d  " % (secret[0].encode(), secret[1]) not in later[0][1]
    assert later[0][2].startswith(b"qfpsum: " + root + b"/sub: ")
    assert later[0][3]


def assert_not_read_from_outside(text, root, secret):
    lines, errors, failed = text[1:]
    assert b"%s %d  " % (secret[0].encode(), secret[1]) not in lines
    assert b"/sub/inside\n" not in lines
    assert errors.startswith(b"qfpsum: " + root + b"/sub/inside: ")
    assert failed


@pytest.mark.parametrize("swap", ["link", "another folder"])
def test_a_folder_swapped_after_its_listing_in_the_same_task(
        tmp_path, swappable, monkeypatch, swap):
    # The task lists "sub", then, before its files are opened, "sub" is
    # swapped: they must not be read from the folder now in its place.
    from quickfp import dask as walk
    root, secret = swappable
    fingerprint_listed = walk._quickfp._fingerprint_listed

    def swapped_first(*args):
        _swap_folder(tmp_path, root, swap)
        return fingerprint_listed(*args)

    monkeypatch.setattr(walk._quickfp, "_fingerprint_listed", swapped_first)
    parts = walk._walk_part(root, [("dir", (), 0)], 100, 1)
    assert parts[0][1].endswith(b"  " + root + b"/a\n")
    assert_not_read_from_outside(parts[0], root, secret)


@pytest.mark.parametrize("swap", ["link", "another folder"])
def test_a_folder_swapped_after_its_listing_in_a_later_task(
        tmp_path, swappable, swap):
    # A task lists "sub" and leaves its files to another; "sub" is swapped
    # before that one runs.
    from quickfp import dask as walk
    root, secret = swappable
    parts = walk._walk_part(root, [("dir", (), 0)], 2, 1)
    assert parts[0][1].endswith(b"  " + root + b"/a\n")
    rest = [item for kind, *run in parts[1:] for item in run[0]]
    assert [(item[0], item[1], item[3]) for item in rest] == [
        ("files", (b"sub",), [b"inside"])]
    _swap_folder(tmp_path, root, swap)
    later = walk._walk_part(root, rest, 100, 1)
    assert later[0][1] == b""
    assert_not_read_from_outside(later[0], root, secret)


def test_its_own_output_is_never_listed(client, qfpsum_tool, tree):
    own = os.path.join(tree, b"sub", b"mine.qfp")
    with open(own, "wb") as out:
        os.link(own, os.path.join(tree, b"mine-link.qfp"))
        os.symlink(b"sub/mine.qfp", os.path.join(tree, b"mine-symlink.qfp"))
        got = fingerprint_tree(tree, client, out, task_files=7)
    with open(own, "rb") as listed:
        lines = listed.read()
    assert b"mine" not in lines
    expected = qfpsum(qfpsum_tool, tree)  # its own output is a pipe
    assert lines == b"".join(line for line in expected.stdout.splitlines(True)
                             if b"mine" not in line)
    assert got.failed == (expected.returncode == 1)


def test_a_failure_early_in_walk_order_fails_the_run(client, tmp_path):
    root = tmp_path / "late"
    root.mkdir()
    os.symlink("nowhere", root / "0-broken")  # a file that cannot be read
    for i in range(60):
        (root / f"{i:02}").write_bytes(b"x" * i)
    got = fingerprint_tree(root, client, task_files=3)
    assert got.errors.startswith(b"qfpsum: ") and b"0-broken" in got.errors
    assert got.lines.count(b"\n") == 60
    assert got.failed


def test_a_failed_odd_name_is_reported_in_qfpsums_bytes(client, qfpsum_tool,
                                                        tmp_path):
    # Names that fail whoever reads them (links to nothing), quoted as
    # qfpsum and md5sum quote them: a newline, a space and a quote.
    root = tmp_path / "odd"
    root.mkdir()
    for name in ("new\nline", "a space", "it's"):
        os.symlink("nowhere", root / name)
    (root / "fine").write_bytes(b"x")
    got = fingerprint_tree(root, client, task_files=2)
    expected = qfpsum(qfpsum_tool, os.fsencode(root))
    assert b"'$'\\n''" in expected.stderr
    assert (got.lines, got.errors, got.failed) == (
        expected.stdout, expected.stderr, expected.returncode == 1)


def test_the_current_client_and_a_future(client, qfpsum_tool, tree):
    expected = qfpsum(qfpsum_tool, tree)
    assert_same(fingerprint_tree(tree, task_files=40), expected)
    future = quickfp.dask.submit_tree(tree, task_files=40)
    assert isinstance(future, distributed.Future)
    distributed.progress(future, notebook=False)
    assert_same(future.result(timeout=60), expected)
    # It composes: a task of the caller's takes its result.
    count = client.submit(lambda tree_sum: tree_sum.lines.count(b"\n"), future)
    assert count.result(timeout=60) == expected.stdout.count(b"\n")


def test_only_its_own_names_are_public():
    names = {name for name in dir(quickfp.dask) if not name.startswith("_")}
    assert names == set(quickfp.dask.__all__) == {
        "TreeSum", "fingerprint_tree", "submit_tree"}
    assert {name for name in dir(quickfp) if not name.startswith("_")
            } - {"dask"} == set(quickfp.__all__) - {"__version__"}


# The walk's options: qfpsum's bytes on both streams with --exclude, -L and
# -x, and their status, however the walk is split into tasks.
@pytest.fixture
def linked_tree(tmp_path):
    """The odd tree, with links back into it for -L: one to the root from
    a folder below it, one to the folder it is in, named so that a message
    quotes it."""
    root = make_odd_tree(tmp_path / "tree", bulk=60)
    os.symlink(b"..", os.path.join(root, b"sub", b"up"))
    os.symlink(b".", os.path.join(root, b"d1", b"it's\nhere"))
    yield root
    unlock(root)


def qfpsum_with(tool, root, options):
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
def test_the_bytes_of_qfpsum_with_its_options(client, qfpsum_tool, linked_tree,
                                              case, task_files):
    options, keywords = CASES[case]
    expected = qfpsum_with(qfpsum_tool, linked_tree, options)
    got = fingerprint_tree(linked_tree, client, task_files=task_files, jobs=2,
                           **keywords)
    assert_same_bytes(got, expected)
    if "follow_links" in keywords:
        assert b"/d1/it'\\''s'$'\\n''here': file system loop" in got.errors


def test_another_file_system_is_left_out_with_x(client, qfpsum_tool, linked_tree):
    # A folder of another device, reached through a link that -L follows.
    other = "/dev/shm"
    if not os.path.isdir(other) or os.stat(other).st_dev == os.stat(linked_tree).st_dev:
        pytest.skip("no folder of another file system at hand")
    elsewhere = os.path.join(os.fsencode(other), b"quickfp-dask-%d" % os.getpid())
    os.makedirs(elsewhere)
    try:
        with open(os.path.join(elsewhere, b"far"), "wb") as f:
            f.write(b"on another file system")
        os.symlink(elsewhere, os.path.join(linked_tree, b"to-elsewhere"))
        for options, keywords in [
                (["-L"], dict(follow_links=True)),
                (["-L", "-x"], dict(follow_links=True, one_file_system=True))]:
            expected = qfpsum_with(qfpsum_tool, linked_tree, options)
            got = fingerprint_tree(linked_tree, client, task_files=7, **keywords)
            assert_same_bytes(got, expected)
            assert (b"to-elsewhere/far\n" in got.lines) == ("-x" not in options)
    finally:
        os.remove(os.path.join(elsewhere, b"far"))
        os.rmdir(elsewhere)


def test_a_future_takes_the_options_too(client, qfpsum_tool, linked_tree):
    expected = qfpsum_with(qfpsum_tool, linked_tree, ["-L", "--exclude=sub/"])
    got = submit_tree(linked_tree, client, task_files=5, follow_links=True,
                      exclude=["sub/"]).result(timeout=60)
    assert_same_bytes(got, expected)


def test_one_pattern_alone_is_refused(client, linked_tree):
    with pytest.raises(TypeError):
        fingerprint_tree(linked_tree, client, exclude="*.txt")
