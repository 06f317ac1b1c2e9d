"""What the tests of the Python module share: the built tools, and folders of
files to fingerprint."""
import os
import subprocess

import pytest


def tool(name):
    path = os.environ.get(name)
    if not path:
        pytest.skip(f"{name} names no built tool")
    return path


@pytest.fixture(scope="session")
def quickfp_tool():
    return tool("QUICKFP_TOOL")


@pytest.fixture(scope="session")
def qfpsum_tool():
    return tool("QFPSUM_TOOL")


def tool_fingerprint(quickfp_tool, path):
    """The fingerprint and size quickfp -md5 prints for `path`."""
    out = subprocess.run([quickfp_tool, "-md5", path], capture_output=True,
                         check=True, timeout=30).stdout
    fingerprint, size, rest = out.split(b"\r\n")
    assert rest == b""
    return fingerprint.decode(), int(size)


@pytest.fixture
def files(tmp_path):
    """Files of many sizes, among them the window's edges, named in bytes."""
    sizes = [0, 1, 9, 10, 29, 30, 1000, 32764, 32765, 32766, 100000]
    paths = []
    for i, size in enumerate(sizes * 3):
        path = tmp_path / f"file-{i:03}"
        path.write_bytes(bytes((j * 7 + i) % 256 for j in range(size)))
        paths.append(os.fsencode(path))
    return paths
