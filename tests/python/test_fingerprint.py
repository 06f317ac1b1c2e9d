"""quickfp.fingerprint: the tool's two lines as a value, and Python's own
OSError for what fails."""
import errno
import os
import pathlib

import pytest
import quickfp

from conftest import tool_fingerprint


def test_same_as_the_tool(files, quickfp_tool):
    for path in files:
        assert quickfp.fingerprint(path) == tool_fingerprint(quickfp_tool, path)


@pytest.mark.parametrize("kind", [os.fsdecode, bytes,
                                  lambda p: pathlib.Path(os.fsdecode(p)),
                                  lambda p: pathlib.PurePosixPath(os.fsdecode(p))])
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
    ("a\0b", ValueError), (b"a\0b", ValueError), (3, TypeError), (None, TypeError),
])
def test_what_is_no_path(path, kind):
    with pytest.raises(kind):
        quickfp.fingerprint(path)


def test_documented():
    assert "OSError" in quickfp.fingerprint.__doc__
    assert "order" in quickfp.fingerprint_files.__doc__
    assert quickfp.__version__.count(".") == 2
    stubs = pathlib.Path(quickfp.__file__).with_name("__init__.pyi")
    assert "def fingerprint_files" in stubs.read_text()
