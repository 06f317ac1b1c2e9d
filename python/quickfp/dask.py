"""Trees larger than one machine: the lines of ``qfpsum -r ROOT`` from the
workers of a Dask cluster.

    >>> from distributed import Client
    >>> from quickfp.dask import fingerprint_tree
    >>> with Client("scheduler:8786") as client, open("tree.qfp", "wb") as out:
    ...     failed = fingerprint_tree("/data/tree", client, out=out).failed

The tree is split by folders as it is walked: a task walks its folders depth
first and fingerprints what it finds with ``fingerprint_files`` until it has
seen ``task_files`` entries, then hands the rest of its walk back as a few new
tasks, each a run of the folders and files still to go, in order. So no task
holds much more than ``task_files`` entries however the tree is shaped, and
none is small unless the tree is. The results are put back in walk order as
they come, and written (or gathered) in the order qfpsum writes them.

The listing of a folder (each folder opened from the root one name at a time,
never through a link, and checked to be the one its parent listed), the order
of its entries (byte order of names, links to folders not followed, FIFOs,
sockets and devices passed over) and the form of each line are qfpsum's own
code, in quickfp's extension; the walk that strings the listings together
depth first is the one below. Each file is opened as qfpsum's walk opens it:
in the folder that listed it, reached from the root one name at a time and
checked by its device and number to be that very folder, so that a folder
swapped for a link between its listing and its files' reads leads nowhere
outside the tree, in whichever task the files are read.
"""
import os
from collections import deque
from typing import BinaryIO, List, NamedTuple, Optional, Tuple, Union

from . import _quickfp

__all__ = ["TreeSum", "fingerprint_tree"]

# A piece of work, a tuple: ("dir", NAMES, NUMBER) walks the folder NAMES
# (its names below the root, one a level; NUMBER the file number its
# parent's listing gave it, 0 for none); ("files", NAMES, IDS, FILES)
# fingerprints each of FILES in the folder NAMES, which its listing saw as
# IDS (the (device, number) of each folder from the root down to it);
# ("path", NAME) fingerprints the file NAME by its name (a root that is no
# folder).
Item = tuple

# How many tasks the rest of a task's walk is split into.
_FAN_OUT = 8


class TreeSum(NamedTuple):
    """What fingerprint_tree found, as qfpsum -r reports it."""

    lines: bytes  # standard output's lines (b"" when written to `out`)
    errors: bytes  # standard error's lines (b"" when written to `err`)
    failed: bool  # a name failed: qfpsum's exit status would be 1


def _prefix(directory: bytes) -> bytes:
    """The start of the names in `directory`, as qfpsum's walk makes them."""
    return directory if directory.endswith(b"/") else directory + b"/"


def _warning(name: bytes, reason: str) -> bytes:
    """qfpsum's report of a name that failed."""
    return b"qfpsum: " + name + b": " + reason.encode() + b"\n"


def _shown(root: bytes, names: Tuple[bytes, ...]) -> bytes:
    """The name qfpsum's walk gives the folder `names` below `root`."""
    return _prefix(root) + b"/".join(names) if names else root


def _remainder(stack: List[list], folders: List[tuple],
               budget: int) -> List[Item]:
    """The work left in a walk's stack of [names, prefix, entries, next,
    folder] levels (`folder` an index in `folders`), deepest first, which is
    walk order: files in runs of at most `budget`."""
    items: List[Item] = []
    for below, _, entries, start, folder in reversed(stack):
        ids = folders[folder][1]
        names: List[bytes] = []
        for name, is_directory, number in entries[start:]:
            if is_directory or len(names) == budget:
                if names:
                    items.append(("files", below, ids, names))
                    names = []
            if is_directory:
                items.append(("dir", below + (name,), number))
            else:
                names.append(name)
        if names:
            items.append(("files", below, ids, names))
    return items


def _split(items: List[Item], parts: int) -> List[List[Item]]:
    """`items` in at most `parts` contiguous runs."""
    parts = max(1, min(parts, len(items)))
    size, extra = divmod(len(items), parts)
    runs, start = [], 0
    for i in range(parts):
        end = start + size + (1 if i < extra else 0)
        runs.append(items[start:end])
        start = end
    return runs


def _walk_part(root: bytes, items: List[Item], task_files: int, jobs: int) -> list:
    """A task: walks and fingerprints `items` below `root` in order until
    `task_files` entries are seen. Returns its parts in walk order: ("text",
    LINES, ERRORS, FAILED) for what it did, then ("more", ITEMS) for each run
    of the work left."""
    # (name, None) for a file, (name, warning) for a folder that failed.
    found: List[Tuple[bytes, Optional[bytes]]] = []
    # The files to fingerprint, (folder, name, where its name in its folder
    # starts), folder an index in `folders` ((names, ids) each) or -1.
    files: List[Tuple[int, bytes, int]] = []
    folders: List[tuple] = []

    def take(folder: int, prefix: bytes, name: bytes) -> None:
        found.append((prefix + name, None))
        files.append((folder, prefix + name, len(prefix)))

    seen = 0
    pending = deque(items)
    stack: List[list] = []
    while (pending or stack) and seen < task_files:
        if stack:
            level = stack[-1]
            below, prefix, entries, start, folder = level
            if start == len(entries):
                stack.pop()
                continue
            level[3] += 1
            name, is_directory, number = entries[start]
            seen += 1
            if not is_directory:
                take(folder, prefix, name)
                continue
            below = below + (name,)
        else:
            item = pending.popleft()
            if item[0] == "path":
                take(-1, b"", item[1])
                seen += 1
                continue
            if item[0] == "files":
                _, below, ids, names = item
                folders.append((list(below), ids))
                prefix = _prefix(_shown(root, below))
                for name in names:
                    take(len(folders) - 1, prefix, name)
                seen += len(names)
                continue
            _, below, number = item
        shown = _shown(root, below)
        entries, error, ids = _quickfp._list_in_walk_order(
            root, list(below), number, shown)
        if error is not None:
            found.append((shown, _warning(shown, error.strerror)))
        if entries:
            folders.append((list(below), ids))
            stack.append([below, _prefix(shown), entries, 0, len(folders) - 1])
    lines, errors, failed = [], [], False
    results = iter(_quickfp._fingerprint_listed(root, folders, files, jobs))
    for name, warning in found:
        if warning is not None:
            errors.append(warning)
            failed = True
            continue
        fingerprint, size, error = next(results)
        if error is None:
            lines.append(_quickfp._sum_line(fingerprint, size, name))
        else:
            errors.append(_warning(name, error.strerror))
            failed = True
    parts: list = [("text", b"".join(lines), b"".join(errors), failed)]
    rest = _remainder(stack, folders, task_files) + list(pending)
    parts.extend(("more", run) for run in _split(rest, _FAN_OUT) if run)
    return parts


def fingerprint_tree(root: Union[str, bytes, "os.PathLike[str]"], client,
                     out: Optional[BinaryIO] = None,
                     err: Optional[BinaryIO] = None, *,
                     task_files: int = 20000, jobs: int = 0) -> TreeSum:
    """The lines of ``qfpsum -r root``, byte for byte and in its order, made
    by the workers of the distributed.Client `client`.

    Lines go to the binary file `out` as they come, in order, or into the
    result's ``lines``; the reports of names that failed (``qfpsum: NAME:
    REASON``) to `err` or into ``errors``, in walk order. `root` must name
    the same tree on every worker (shared storage). A task walks about
    `task_files` entries and fingerprints them in `jobs` threads (0: one a
    CPU of its worker's machine). A worker lost mid-run loses only its
    tasks, which Dask runs again elsewhere; their parts are put in their
    place once, whichever run gave them.
    """
    if task_files < 1:
        raise ValueError("task_files must be at least 1")
    from distributed import as_completed

    root = os.fsencode(root)
    lines: List[bytes] = []
    errors: List[bytes] = []
    failed = False

    def write(text: bytes, warnings: bytes) -> None:
        if text:
            out.write(text) if out is not None else lines.append(text)
        if warnings:
            err.write(warnings) if err is not None else errors.append(warnings)

    if not _quickfp._is_directory(root):
        # A file is its own line, as qfpsum -r gives it.
        parts = _walk_part(root, [("path", root)], task_files, jobs)
        write(parts[0][1], parts[0][2])
        return TreeSum(b"".join(lines), b"".join(errors), parts[0][3])

    def submit(items: List[Item], budget: int = task_files):
        return client.submit(_walk_part, root, items, budget, jobs, pure=False)

    # The first task alone keeps the cluster waiting: it hands its rest on
    # early, so that the others start soon.
    first = submit([("dir", (), 0)], max(1, task_files // _FAN_OUT))
    done = {}  # a finished task's key -> its parts, continuations as keys
    order = deque([first.key])  # what is still to write, in walk order
    running = as_completed([first])
    for future in running:
        parts = []
        for part in future.result():
            if part[0] == "more":
                child = submit(part[1])
                running.add(child)
                parts.append(child.key)
            else:
                parts.append(part)
        done[future.key] = parts
        del future  # its result may go from the worker's memory now
        # Write what is due: a part of text, or a task's parts in its place.
        while order and (not isinstance(order[0], str) or order[0] in done):
            head = order.popleft()
            if isinstance(head, str):
                order.extendleft(reversed(done.pop(head)))
                continue
            write(head[1], head[2])
            failed = failed or head[3]
    return TreeSum(b"".join(lines), b"".join(errors), failed)
