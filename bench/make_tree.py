#!/usr/bin/env python3
"""Makes a tree of FOLDERS folders of FILES_PER_FOLDER files of BYTES random
bytes each under ROOT/NAME, and its lists of names (NAME.txt, one a line, and
NAME.0, NUL-separated) in ROOT, names relative to ROOT in byte order. The
files are written in the order of their names, and so mostly lie on the
disk in that order; with "scattered", in an order shuffled from a fixed
seed, all folders at once, so that a file seldom lies where the one before
it in the walk's order ends. A tree already complete is kept; one of
another shape is made anew. Usage:
make_tree.py ROOT NAME FOLDERS FILES_PER_FOLDER BYTES [scattered]"""
import os
import pathlib
import random
import shutil
import sys


def main():
    root, name = pathlib.Path(sys.argv[1]), sys.argv[2]
    folders, per_folder, size = map(int, sys.argv[3:6])
    scattered = sys.argv[6:7] == ["scattered"]
    stamp = root / f"{name}.done"
    shape = f"{folders} {per_folder} {size}{' scattered' if scattered else ''}\n"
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
        (root / name / f"d{d:04d}").mkdir(parents=True, exist_ok=True)
        names += [f"{name}/d{d:04d}/f{f:0{width}d}" for f in range(per_folder)]
    order = list(range(len(names)))
    if scattered:
        random.Random(20270103).shuffle(order)
    for i in order:
        fd = os.open(root / names[i], os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
        if size:
            offset = i * 4099 % (1 << 20)
            os.write(fd, pool[offset:offset + size])
        os.close(fd)
    (root / f"{name}.txt").write_bytes(b"".join(n.encode() + b"\n" for n in names))
    (root / f"{name}.0").write_bytes(b"".join(n.encode() + b"\0" for n in names))
    stamp.write_text(shape)


if __name__ == "__main__":
    main()
