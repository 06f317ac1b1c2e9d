"""The trees the Dask tests walk: the odd names of qfpsum's own end-to-end
tests, folders deep and wide enough to be split into many tasks, and a
folder and a file that cannot be read."""
import os


def _file(root, name, data):
    path = os.path.join(root, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    return path


def make_odd_tree(root, bulk=600):
    """Makes the tree below the folder `root` (bytes) and returns it."""
    root = os.fsencode(root)
    _file(root, b"a b.txt", b"with a space in its name")
    _file(root, b"back\\slash", b"A" * 30)
    _file(root, b"new\nline", b"\xff" * 10)
    _file(root, b"carriage\rreturn", b"CR")
    _file(root, b"\xff\xfe-latin1-\xe9", b"not UTF-8")
    _file(root, b"empty", b"")
    _file(root, b"sub/past-window", bytes(i % 256 for i in range(40000)))
    _file(root, b"sub/B", b"upper case sorts first")
    _file(root, b"unreadable", b"mode 000")
    os.chmod(os.path.join(root, b"unreadable"), 0)
    os.makedirs(os.path.join(root, b"empty-dir"))
    _file(root, b"locked/hidden", b"never listed")
    os.chmod(os.path.join(root, b"locked"), 0)
    os.symlink(b"a b.txt", os.path.join(root, b"link-to-file"))
    os.symlink(b"sub", os.path.join(root, b"link-to-dir"))
    os.mkfifo(os.path.join(root, b"fifo"))
    # Folders in folders, files beside folders, names that sort around them.
    pattern = bytes(range(256)) * 200
    for i in range(bulk):
        depth = b"/".join(b"d%d" % (i % k) for k in (3, 5, 7)[: i % 4])
        name = b"%s/f%04d%s" % (depth, i, b"\\" if i % 11 == 0 else b"")
        start = i % 256
        _file(root, name.lstrip(b"/"), pattern[start:start + i * 37 % 40000])
    return root


def unlock(root):
    """Gives back the modes make_odd_tree took, so that the tree can go."""
    for name in (b"unreadable", b"locked"):
        os.chmod(os.path.join(os.fsencode(root), name), 0o755)
