"""Trees larger than one machine: the lines of ``qfpsum -r ROOT`` from the
workers of a Dask cluster.

    >>> from distributed import Client, progress
    >>> from quickfp.dask import fingerprint_tree, submit_tree
    >>> with Client("scheduler:8786"), open("tree.qfp", "wb") as out:
    ...     failed = fingerprint_tree("/data/tree", out=out).failed
    >>> future = submit_tree("/data/tree")  # composes with other futures
    >>> progress(future); lines = future.result().lines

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
sockets and devices passed over), the form of each line and of each report
of a name that failed (quoted as qfpsum quotes names) are qfpsum's own code,
in quickfp's extension; the walk that strings the listings together
depth first is the one below. Each file is opened as qfpsum's walk opens it:
in the folder that listed it, reached from the root one name at a time and
checked by its device and number to be that very folder, so that a folder
swapped for a link between its listing and its files' reads leads nowhere
outside the tree, in whichever task the files are read.
"""
import os as _os
import typing as _typing
from collections import deque as _deque

from . import _quickfp

__all__ = ["TreeSum", "fingerprint_tree", "submit_tree"]

# A piece of work, a tuple: ("dir", NAMES, NUMBER) walks the folder NAMES
# (its names below the root, one a level; NUMBER the file number its
# parent's listing gave it, 0 for none); ("files", NAMES, IDS, FILES)
# fingerprints each of FILES in the folder NAMES, which its listing saw as
# IDS (the (device, number) of each folder from the root down to it);
# ("path", NAME) fingerprints the file NAME by its name (a root that is no
# folder).
_Item = tuple

# How many tasks the rest of a task's walk is split into.
_FAN_OUT = 8


class TreeSum(_typing.NamedTuple):
    """What fingerprint_tree found, as qfpsum -r reports it."""

    lines: bytes  # standard output's lines (b"" when written to `out`)
    errors: bytes  # standard error's lines (b"" when written to `err`)
    failed: bool  # a name failed: qfpsum's exit status would be 1


def _prefix(directory: bytes) -> bytes:
    """The start of the names in `directory`, as qfpsum's walk makes them."""
    return directory if directory.endswith(b"/") else directory + b"/"


def _shown(root: bytes, names: tuple[bytes, ...]) -> bytes:
    """The name qfpsum's walk gives the folder `names` below `root`."""
    return _prefix(root) + b"/".join(names) if names else root


def _remainder(stack: list[list], folders: list[tuple],
               budget: int) -> list[_Item]:
    """The work left in a walk's stack of [names, prefix, entries, next,
    folder] levels (`folder` an index in `folders`), deepest first, which is
    walk order: files in runs of at most `budget`."""
    items: list[_Item] = []
    for below, _, entries, start, folder in reversed(stack):
        ids = folders[folder][1]
        names: list[bytes] = []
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


def _split(items: list[_Item], parts: int) -> list[list[_Item]]:
    """`items` in at most `parts` contiguous runs."""
    parts = max(1, min(parts, len(items)))
    size, extra = divmod(len(items), parts)
    runs, start = [], 0
    for i in range(parts):
        end = start + size + (1 if i < extra else 0)
        runs.append(items[start:end])
        start = end
    return runs


def _is_own(own: _typing.Optional[tuple[int, int]], ids: list, folder: bytes,
            name: bytes, number: int) -> bool:
    """True when the file `name` of `folder` (its listing's `ids`, its
    number `number`, 0 for a link) is `own`, the (device, inode) of the
    run's output, which qfpsum never lists either."""
    if own is None:
        return False
    if number != 0:
        return (ids[-1][0], number) == own
    try:
        st = _os.stat(_prefix(folder) + name)
    except OSError:
        return False
    return (st.st_dev, st.st_ino) == own


def _walk_part(root: bytes, items: list[_Item], task_files: int, jobs: int,
               own: _typing.Optional[tuple[int, int]] = None) -> list:
    """A task: walks and fingerprints `items` below `root` in order until
    `task_files` entries are seen, `own` (the output's device and inode)
    left out. Returns its parts in walk order: ("text", LINES, ERRORS,
    FAILED) for what it did, then ("more", ITEMS) for each run of the work
    left."""
    # (name, None) for a file, (name, warning) for a folder that failed.
    found: list[tuple[bytes, _typing.Optional[bytes]]] = []
    # The files to fingerprint, (folder, name, where its name in its folder
    # starts), folder an index in `folders` ((names, ids) each) or -1.
    files: list[tuple[int, bytes, int]] = []
    folders: list[tuple] = []

    def take(folder: int, prefix: bytes, name: bytes) -> None:
        found.append((prefix + name, None))
        files.append((folder, prefix + name, len(prefix)))

    seen = 0
    pending = _deque(items)
    stack: list[list] = []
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
            found.append((shown, _quickfp._name_message(shown, error.strerror)))
        if own is not None:
            entries = [entry for entry in entries if entry[1] or not _is_own(
                own, ids, shown, entry[0], entry[2])]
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
            errors.append(_quickfp._name_message(name, error.strerror))
            failed = True
    parts: list = [("text", b"".join(lines), b"".join(errors), failed)]
    rest = _remainder(stack, folders, task_files) + list(pending)
    parts.extend(("more", run) for run in _split(rest, _FAN_OUT) if run)
    return parts


def _own_file(out) -> _typing.Optional[tuple[int, int]]:
    """The (device, inode) of `out` when it is a regular file."""
    try:
        st = _os.fstat(out.fileno())
    except (AttributeError, OSError, ValueError):
        return None
    import stat
    return (st.st_dev, st.st_ino) if stat.S_ISREG(st.st_mode) else None


def _run(root: bytes, client, write, task_files: int, jobs: int,
         own: _typing.Optional[tuple[int, int]]) -> bool:
    """Walks `root` in tasks of `client`, handing each part's (lines,
    errors) to `write` in walk order; True when a name failed."""
    from distributed import as_completed

    if not _quickfp._is_directory(root):
        # A file is its own line, as qfpsum -r gives it.
        parts = _walk_part(root, [("path", root)], task_files, jobs)
        write(parts[0][1], parts[0][2])
        return parts[0][3]

    def submit(items: list[_Item], budget: int = task_files):
        return client.submit(_walk_part, root, items, budget, jobs, own,
                             pure=False)

    failed = False
    # The first task alone keeps the cluster waiting: it hands its rest on
    # early, so that the others start soon.
    first = submit([("dir", (), 0)], max(1, task_files // _FAN_OUT))
    done = {}  # a finished task's key -> its parts, continuations as keys
    order = _deque([first.key])  # what is still to write, in walk order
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
    return failed


def _check(task_files: int) -> None:
    if task_files < 1:
        raise ValueError("task_files must be at least 1")


def fingerprint_tree(root: _typing.Union[str, bytes, _os.PathLike],
                     client=None, out: _typing.Optional[_typing.BinaryIO] = None,
                     err: _typing.Optional[_typing.BinaryIO] = None, *,
                     task_files: int = 20000, jobs: int = 0) -> TreeSum:
    """The lines of ``qfpsum -r root``, byte for byte and in its order, made
    by the workers of the distributed.Client `client` (by default the
    current one, as distributed.get_client() gives it).

    Lines go to the binary file `out` as they come, in order, or into the
    result's ``lines``; the reports of names that failed (``qfpsum: NAME:
    REASON``) to `err` or into ``errors``, in walk order. When `out` is a
    regular file below `root`, it is not listed, as qfpsum never lists its
    own output (known by device and inode as the workers see it). `root`
    must name the same tree on every worker (shared storage). A task walks
    about `task_files` entries and fingerprints them in `jobs` threads (0:
    one a CPU of its worker's machine). A worker lost mid-run loses only
    its tasks, which Dask runs again elsewhere; their parts are put in
    their place once, whichever run gave them.
    """
    _check(task_files)
    if client is None:
        from distributed import get_client
        client = get_client()
    lines: list[bytes] = []
    errors: list[bytes] = []

    def write(text: bytes, warnings: bytes) -> None:
        if text:
            out.write(text) if out is not None else lines.append(text)
        if warnings:
            err.write(warnings) if err is not None else errors.append(warnings)

    failed = _run(_os.fsencode(root), client, write, task_files, jobs,
                  _own_file(out))
    return TreeSum(b"".join(lines), b"".join(errors), failed)


def _tree_task(root: bytes, task_files: int, jobs: int) -> TreeSum:
    """submit_tree's task: fingerprint_tree run from a worker, which leaves
    its thread to the tasks it starts while it waits for them."""
    from distributed import worker_client

    with worker_client() as client:
        return fingerprint_tree(root, client, task_files=task_files, jobs=jobs)


def submit_tree(root: _typing.Union[str, bytes, _os.PathLike], client=None, *,
                task_files: int = 20000, jobs: int = 0):
    """fingerprint_tree(root) as a distributed.Future of its TreeSum, for
    callers who compose it with other work: pass it to client.submit, wait
    with distributed.wait, watch it with distributed.progress or the
    dashboard (each part of the walk is a task of its own), cancel it with
    its cancel(). The walk is led from a worker, so the caller need not
    stay; `client` is the current one by default."""
    _check(task_files)
    if client is None:
        from distributed import get_client
        client = get_client()
    return client.submit(_tree_task, _os.fsencode(root), task_files, jobs,
                         pure=False)
