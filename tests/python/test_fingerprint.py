"""quickfp.fingerprint: the tool's two lines as a value, and Python's own
OSError for what fails."""
import errno
import inspect
import os
import pathlib
import pickle
import shutil
import subprocess
import sys
import tracemalloc

import pytest
import quickfp

from conftest import tool_fingerprint


def test_same_as_the_tool(files, quickfp_tool):
    for path in files:
        assert quickfp.fingerprint(path) == tool_fingerprint(quickfp_tool, path)


class Str(str):
    pass


class Bytes(bytes):
    pass


class PathLike:
    """An os.PathLike whose __fspath__ gives `value` or raises it."""

    def __init__(self, value):
        self.value = value

    def __fspath__(self):
        if isinstance(self.value, BaseException):
            raise self.value
        return self.value


@pytest.mark.parametrize("kind", [os.fsdecode, bytes,
                                  lambda p: pathlib.Path(os.fsdecode(p)),
                                  lambda p: pathlib.PurePosixPath(os.fsdecode(p)),
                                  lambda p: Str(os.fsdecode(p)), Bytes, PathLike,
                                  lambda p: PathLike(os.fsdecode(p))])
def test_every_kind_of_path(files, kind):
    assert quickfp.fingerprint(kind(files[6])) == quickfp.fingerprint(files[6])


def test_names_beyond_ascii(tmp_path):
    for name in ["caf\u00e9", "\u4e2d\u6587", b"not-utf8-\xff"]:
        path = os.path.join(os.fsencode(tmp_path), os.fsencode(name))
        with open(path, "wb") as f:
            f.write(b"0123456789")
        assert quickfp.fingerprint(os.fsdecode(path)) == ("5700", 10)
        assert quickfp.fingerprint(path) == ("5700", 10)


@pytest.mark.parametrize("name, kind, code", [
    ("missing", FileNotFoundError, errno.ENOENT),
    ("missing/below", FileNotFoundError, errno.ENOENT),
    (".", IsADirectoryError, errno.EISDIR),
])
def test_failures_are_oserror_as_python_raises_them(tmp_path, name, kind, code):
    path = str(tmp_path / name)
    with pytest.raises(kind) as raised:
        quickfp.fingerprint(path)
    assert raised.value.errno == code
    assert raised.value.filename == path
    assert raised.value.strerror == os.strerror(code)
    with pytest.raises(kind) as raised:
        quickfp.fingerprint(os.fsencode(path))
    assert raised.value.filename == os.fsencode(path)


def test_a_file_that_cannot_be_opened(tmp_path):
    if os.geteuid() == 0:
        pytest.skip("root opens every file")
    path = tmp_path / "locked"
    path.write_bytes(b"x")
    path.chmod(0)
    with pytest.raises(PermissionError) as raised:
        quickfp.fingerprint(path)
    assert raised.value.errno == errno.EACCES


def test_a_file_shorter_than_its_size():
    # sysfs gives its files a size of a page and less text.
    path = "/sys/kernel/mm/transparent_hugepage/enabled"
    if not os.path.exists(path) or os.stat(path).st_size <= len(open(path, "rb").read()):
        pytest.skip(f"no file here is shorter than its size ({path})")
    with pytest.raises(quickfp.ShortFileError) as raised:
        quickfp.fingerprint(path)
    assert isinstance(raised.value, OSError)
    assert raised.value.errno is None and raised.value.filename == path
    assert raised.value.strerror == "File shorter than its size"


@pytest.mark.parametrize("path, kind", [
    ("a\0b", ValueError), (b"a\0b", ValueError), ("caf\u00e9\0", ValueError),
    (PathLike(b"a\0b"), ValueError), (3.0, TypeError), (None, TypeError),
    (bytearray(b"a"), TypeError), (PathLike(3), TypeError),
    (PathLike(KeyError("raised")), KeyError),
])
def test_what_is_no_path(path, kind):
    with pytest.raises(kind):
        quickfp.fingerprint(path)


@pytest.mark.parametrize("args, kwargs, ok", [
    (("LICENSE",), {}, True),
    ((), {"path": "LICENSE"}, True),
    ((), {}, False),
    (("LICENSE", "LICENSE"), {}, False),
    ((), {"name": "LICENSE"}, False),
    (("LICENSE",), {"path": "LICENSE"}, False),
])
def test_one_argument_path(tmp_path, monkeypatch, args, kwargs, ok):
    monkeypatch.chdir(tmp_path)
    (tmp_path / "LICENSE").write_bytes(b"0123456789")
    if ok:
        assert quickfp.fingerprint(*args, **kwargs) == ("5700", 10)
    else:
        with pytest.raises(TypeError, match="path"):
            quickfp.fingerprint(*args, **kwargs)


def run_python(code, *args, timeout=30, wrapper=()):
    """What Python prints running `code` on `args` (under `wrapper`), with
    this module; fails, never hangs, past `timeout` seconds."""
    out = subprocess.run([*wrapper, sys.executable, "-c", code, *args],
                         capture_output=True, check=True, timeout=timeout,
                         env=dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path)))
    return out.stdout.decode()


def test_files_that_are_not_plain(tmp_path, quickfp_tool):
    # None of them read: a FIFO without a writer, one with data waiting (left
    # to its reader), a device, a procfs file of size 0; and a sparse file
    # beyond 32 bits, its window all zeros.
    fifo, waiting, sparse = (str(tmp_path / name) for name in ("fifo", "waiting", "sparse"))
    os.mkfifo(fifo)
    os.mkfifo(waiting)
    with open(sparse, "wb") as f:
        f.truncate(5 * 2**30)
    writer = os.open(waiting, os.O_RDWR | os.O_NONBLOCK)
    try:
        os.write(writer, b"data")
        paths = [fifo, waiting, "/dev/null", "/proc/version", sparse]
        code = "import quickfp, sys\nfor p in sys.argv[1:]: print(*quickfp.fingerprint(p))"
        assert run_python(code, *paths).splitlines() == [
            "000 0", "000 0", "000 0", "000 0", f"000 {5 * 2**30}"]
        assert os.read(writer, 10) == b"data"
    finally:
        os.close(writer)
    for path in ["/dev/null", "/proc/version", sparse]:
        assert quickfp.fingerprint(path) == tool_fingerprint(quickfp_tool, path)


def test_other_threads_run_while_a_call_waits(tmp_path):
    # strace holds the call's open of this one path in the kernel (2 s). With a
    # switch interval this long, the main thread runs before the call
    # returns only if the call lets the GIL go while it waits.
    if shutil.which("strace") is None:
        pytest.skip("no strace")
    path = str(tmp_path / "slow")
    with open(path, "wb") as f:
        f.write(b"0123456789")
    code = """if True:
        import quickfp, sys, threading
        sys.setswitchinterval(1000)
        order = []
        started = threading.Event()
        def call():
            started.set()
            order.append(quickfp.fingerprint(sys.argv[1]))
        worker = threading.Thread(target=call)
        worker.start()
        started.wait()
        order.append("main ran")
        worker.join()
        print(order)
    """
    strace = ["strace", "-f", "-qq", "-o", os.devnull, "-P", path, "-e", "trace=openat",
              "-e", "inject=openat:delay_enter=2000000"]
    assert run_python(code, path, wrapper=strace) == "['main ran', ('5700', 10)]\n"


@pytest.mark.parametrize("name", ["file", "missing", "."])
def test_calls_leave_nothing_behind(tmp_path, name):
    path = str(tmp_path / name)
    (tmp_path / "file").write_bytes(b"0123456789")
    references = sys.getrefcount(path)

    def calls():
        for _ in range(20000):
            try:
                quickfp.fingerprint(path)
            except OSError:
                pass

    calls()  # caches warm
    tracemalloc.start()
    try:
        before = tracemalloc.get_traced_memory()[0]
        calls()
        grown = tracemalloc.get_traced_memory()[0] - before
    finally:
        tracemalloc.stop()
    assert grown < 20000  # a byte a call: what is kept of each is gone
    assert sys.getrefcount(path) == references


def test_documented():
    assert "OSError" in quickfp.fingerprint.__doc__
    assert str(inspect.signature(quickfp.fingerprint)) == "(path)"
    assert "order" in quickfp.fingerprint_files.__doc__
    assert quickfp.__version__.count(".") == 2
    stubs = pathlib.Path(quickfp.__file__).with_name("__init__.pyi")
    assert "def fingerprint_files" in stubs.read_text()


def test_an_open_file_or_a_descriptor_as_the_tool(files, quickfp_tool):
    for path in files:
        expected = tool_fingerprint(quickfp_tool, path)
        with open(path, "rb") as file:
            file.read(3)
            position = os.lseek(file.fileno(), 0, os.SEEK_CUR)
            assert quickfp.fingerprint(file) == expected
            assert quickfp.fingerprint(file.fileno()) == expected
            assert os.lseek(file.fileno(), 0, os.SEEK_CUR) == position
            assert file.read(2) == pathlib.Path(os.fsdecode(path)).read_bytes()[3:5]
        with open(path, "rb", buffering=0) as raw:
            assert quickfp.fingerprint(raw) == expected


def test_a_descriptor_that_fails(tmp_path):
    folder = os.open(tmp_path, os.O_RDONLY)
    read_end, write_end = os.pipe()
    os.close(write_end)
    try:
        with pytest.raises(IsADirectoryError):
            quickfp.fingerprint(folder)
        closed = os.dup(read_end)
        os.close(closed)
        with pytest.raises(OSError) as raised:
            quickfp.fingerprint(closed)
        assert (raised.value.errno, raised.value.filename) == (errno.EBADF, None)
        with pytest.raises(ValueError):
            quickfp.fingerprint(-1)

        class NoFile:
            def fileno(self):
                raise OSError(errno.EBADF, "detached")
        with pytest.raises(OSError, match="detached"):
            quickfp.fingerprint(NoFile())
    finally:
        os.close(folder)
        os.close(read_end)


def test_bytes_in_memory_as_the_tool(files, quickfp_tool):
    for path in files:
        data = pathlib.Path(os.fsdecode(path)).read_bytes()
        expected = tool_fingerprint(quickfp_tool, path)
        for held in (data, bytearray(data), memoryview(data)):
            assert quickfp.fingerprint_bytes(held) == expected
    assert quickfp.fingerprint_bytes(memoryview(bytes(range(40))).cast("I")) == (
        quickfp.fingerprint_bytes(bytes(range(40))))
    for bad in ("text", 3, memoryview(bytes(100))[::2]):
        with pytest.raises((TypeError, BufferError, ValueError)):
            quickfp.fingerprint_bytes(bad)


def test_file_result_is_the_namedtuple_of_its_stub(files):
    result = next(quickfp.fingerprint_files(files[6:7]))
    assert quickfp.FileResult._fields == ("path", "fingerprint", "size", "error")
    assert result._asdict() == {"path": files[6], "fingerprint": result.fingerprint,
                                "size": result.size, "error": None}
    assert result == quickfp.FileResult(files[6], *quickfp.fingerprint(files[6]), None)
    assert result._replace(size=1).size == 1
    assert pickle.loads(pickle.dumps(result)) == result
    assert type(result) is quickfp.FileResult
    assert "class FileResult(NamedTuple)" in pathlib.Path(
        quickfp.__file__).with_name("__init__.pyi").read_text()
