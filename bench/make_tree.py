#!/usr/bin/env python3
"""Makes a tree of FOLDERS folders of FILES_PER_FOLDER files of BYTES random
bytes each under ROOT/NAME, and its lists of names (NAME.txt, one a line, and
NAME.0, NUL-separated) in ROOT, names relative to ROOT in byte order. A tree
already complete is kept; one of another shape is made anew. Usage:
make_tree.py ROOT NAME FOLDERS FILES_PER_FOLDER BYTES"""
import os
import pathlib
import shutil
import sys


def main():
    root, name = pathlib.Path(sys.argv[1]), sys.argv[2]
    folders, per_folder, size = map(int, sys.argv[3:6])
    stamp = root / f"{name}.done"
    shape = f"{folders} {per_folder} {size}\n"
    if stamp.exists() and stamp.read_text() == shape:
        return
    stamp.unlink(missing_ok=True)
    shutil.rmtree(root / name, ignore_errors=True)
    # Numbers of one width: the names' order is their byte order.
    width = max(4, len(str(per_folder - 1)))
    # Each file is a slice of one random pool, at an offset of its own.
    pool = os.urandom(size + (1 << 20)) if size else b""
    names = []
    for d in range(folders):
        folder = root / name / f"d{d:04d}"
        folder.mkdir(parents=True, exist_ok=True)
        for f in range(per_folder):
            path = f"{name}/d{d:04d}/f{f:0{width}d}"
            names.append(path)
            fd = os.open(root / path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
            if size:
                offset = (d * per_folder + f) * 4099 % (1 << 20)
                os.write(fd, pool[offset:offset + size])
            os.close(fd)
    (root / f"{name}.txt").write_bytes(b"".join(n.encode() + b"\n" for n in names))
    (root / f"{name}.0").write_bytes(b"".join(n.encode() + b"\0" for n in names))
    stamp.write_text(shape)


if __name__ == "__main__":
    main()
