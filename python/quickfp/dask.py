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
of its entries (byte order of names, links to folders followed only with
``follow_links``, FIFOs, sockets and devices passed over) and the walk's
rules (``exclude``, ``one_file_system``, ``follow_links`` and the run's own
output) are the library's walk; the form of each line and of each report of
a name that failed (quoted as qfpsum quotes names) are qfpsum's, in
quickfp's extension; the walk that strings the listings together depth
first is the one below. Each file is opened as qfpsum's walk opens it:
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

# A piece of work, a tuple: ("dir", NAMES, NUMBER, PLACE) walks the folder
# NAMES (its names below PLACE's base, one a level; NUMBER the file number
# its parent's listing gave it, 0 for none); ("files", NAMES, IDS, FILES,
# PLACE) fingerprints each of FILES in the folder NAMES, which its listing
# saw as IDS (the (device, number) of each folder from the base down to it);
# ("path", NAME) fingerprints the file NAME by its name (a root that is no
# folder). A PLACE is (BASE, ABOVE, ROOT_DEVICE): where the names begin (a
# link to a folder the walk follows, b"" for the root), the ids of the
# folders above BASE (for loops), and the root's device (0 before the root
# is listed; for one_file_system); _ROOT_PLACE where it is left out.
_Item = tuple
_ROOT_PLACE = (b"", (), 0)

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


def _child(place: tuple, below: tuple, ids: list, prefix: bytes,
           entry: tuple) -> tuple[tuple, tuple]:
    """The place and names of the folder `entry` of the folder `below` in
    `place`, listed as `ids`, its names beginning with `prefix`: a link
    followed begins a place of its own, opened by its path."""
    name, _, _, is_link = entry
    if not is_link:
        return place, below + (name,)
    return (prefix + name, place[1] + tuple(ids), place[2]), ()


def _remainder(stack: list[list], folders: list[tuple],
               budget: int) -> list[_Item]:
    """The work left in a walk's stack of [place, names, prefix, entries,
    next, folder] levels (`folder` an index in `folders`), deepest first,
    which is walk order: files in runs of at most `budget`."""
    items: list[_Item] = []
    for place, below, prefix, entries, start, folder in reversed(stack):
        ids = folders[folder][2]
        names: list[bytes] = []
        for entry in entries[start:]:
            name, is_directory, number, _ = entry
            if is_directory or len(names) == budget:
                if names:
                    items.append(("files", below, ids, names, place))
                    names = []
            if is_directory:
                child, names_below = _child(place, below, ids, prefix, entry)
                items.append(("dir", names_below, number, child))
            else:
                names.append(name)
        if names:
            items.append(("files", below, ids, names, place))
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


def _walk_part(root: bytes, items: list[_Item], task_files: int, jobs: int,
               own: _typing.Optional[tuple[int, int]] = None,
               options: tuple = ((), False, False)) -> list:
    """A task: walks and fingerprints `items` below `root` in order until
    `task_files` entries are seen, `own` (the output's device and inode)
    left out, with the walk's `options` (exclude, follow_links,
    one_file_system). Returns its parts in walk order: ("text", LINES,
    ERRORS, FAILED) for what it did, then ("more", ITEMS) for each run of
    the work left, and last, with patterns, ("unmatched", PATTERNS): those
    that left nothing out of its listings."""
    exclude, follow_links, one_file_system = options
    rules = _quickfp._WalkRules(list(exclude), follow_links, one_file_system,
                                own)
    # (name, None) for a file, (name, warning) for a folder that failed.
    found: list[tuple[bytes, _typing.Optional[bytes]]] = []
    # The files to fingerprint, (folder, name, where its name in its folder
    # starts), folder an index in `folders` ((base, names, ids) each) or -1.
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
            place, below, prefix, entries, start, folder = level
            if start == len(entries):
                stack.pop()
                continue
            level[4] += 1
            name, is_directory, number, _ = entries[start]
            seen += 1
            if not is_directory:
                take(folder, prefix, name)
                continue
            place, below = _child(place, below, folders[folder][2], prefix,
                                  entries[start])
        else:
            item = pending.popleft()
            if item[0] == "path":
                take(-1, b"", item[1])
                seen += 1
                continue
            if item[0] == "files":
                _, below, ids, names, place = (*item, _ROOT_PLACE)[:5]
                folders.append((place[0], list(below), ids))
                prefix = _prefix(_shown(place[0] or root, below))
                for name in names:
                    take(len(folders) - 1, prefix, name)
                seen += len(names)
                continue
            _, below, number, place = (*item, _ROOT_PLACE)[:4]
        base, above, root_device = place
        shown = _shown(base or root, below)
        entries, error, ids = _quickfp._list_in_walk_order(
            root, list(below), number, shown, base, list(above), root_device,
            rules)
        if error is not None:
            found.append((shown, _quickfp._name_message(shown, error.strerror)))
        if ids and not base and not below:
            place = (base, above, ids[0][0])  # the root's device, for -x
        if entries:
            folders.append((base, list(below), ids))
            stack.append([place, below, _prefix(shown), entries, 0,
                          len(folders) - 1])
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
    if exclude:
        parts.append(("unmatched", tuple(rules.unmatched())))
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
         own: _typing.Optional[tuple[int, int]], options: tuple) -> bool:
    """Walks `root` in tasks of `client` with the walk's `options`, handing
    each part's (lines, errors) to `write` in walk order, then the notes of
    the patterns that left nothing out; True when a name failed."""
    from distributed import as_completed

    if not _quickfp._is_directory(root):
        # A file is its own line, as qfpsum -r gives it.
        parts = _walk_part(root, [("path", root)], task_files, jobs, None,
                           options)
        write(parts[0][1], parts[0][2])
        # qfpsum's patterns leave out only what a walk lists.
        write(b"", b"".join(_quickfp._unmatched_note(p) for p in options[0]))
        return parts[0][3]

    def submit(items: list[_Item], budget: int = task_files):
        return client.submit(_walk_part, root, items, budget, jobs, own,
                             options, pure=False)

    # The patterns no task's listings matched, in the order given.
    unmatched = list(options[0])

    failed = False
    # The first task alone keeps the cluster waiting: it hands its rest on
    # early, so that the others start soon.
    first = submit([("dir", (), 0, _ROOT_PLACE)],
                   max(1, task_files // _FAN_OUT))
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
            elif part[0] == "unmatched":
                unmatched = [p for p in unmatched if p in part[1]]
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
    write(b"", b"".join(_quickfp._unmatched_note(p) for p in unmatched))
    return failed


def _check(task_files: int) -> None:
    if task_files < 1:
        raise ValueError("task_files must be at least 1")


def _options(exclude, one_file_system: bool, follow_links: bool) -> tuple:
    """The walk's options as each task takes them: (exclude, follow_links,
    one_file_system), the patterns as bytes."""
    if isinstance(exclude, (str, bytes)):
        raise TypeError("exclude is an iterable of patterns, not one pattern")
    return (tuple(_os.fsencode(p) for p in exclude), bool(follow_links),
            bool(one_file_system))


def fingerprint_tree(root: _typing.Union[str, bytes, _os.PathLike],
                     client=None, out: _typing.Optional[_typing.BinaryIO] = None,
                     err: _typing.Optional[_typing.BinaryIO] = None, *,
                     task_files: int = 20000, jobs: int = 0,
                     exclude: _typing.Iterable[_typing.Union[str, bytes]] = (),
                     one_file_system: bool = False,
                     follow_links: bool = False) -> TreeSum:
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

    The walk's options are qfpsum's, applied by the same code: `exclude`
    the patterns of ``--exclude`` (each pattern that leaves nothing out is
    noted last, as qfpsum notes it), `one_file_system` its ``-x``,
    `follow_links` its ``-L`` (a link back into a folder the walk is in is
    reported, not walked).
    """
    _check(task_files)
    options = _options(exclude, one_file_system, follow_links)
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
                  _own_file(out), options)
    return TreeSum(b"".join(lines), b"".join(errors), failed)


def _tree_task(root: bytes, task_files: int, jobs: int,
               options: tuple) -> TreeSum:
    """submit_tree's task: fingerprint_tree run from a worker, which leaves
    its thread to the tasks it starts while it waits for them."""
    from distributed import worker_client

    exclude, follow_links, one_file_system = options
    with worker_client() as client:
        return fingerprint_tree(root, client, task_files=task_files, jobs=jobs,
                                exclude=exclude,
                                one_file_system=one_file_system,
                                follow_links=follow_links)


def submit_tree(root: _typing.Union[str, bytes, _os.PathLike], client=None, *,
                task_files: int = 20000, jobs: int = 0,
                exclude: _typing.Iterable[_typing.Union[str, bytes]] = (),
                one_file_system: bool = False, follow_links: bool = False):
    """fingerprint_tree(root) as a distributed.Future of its TreeSum, for
    callers who compose it with other work: pass it to client.submit, wait
    with distributed.wait, watch it with distributed.progress or the
    dashboard (each part of the walk is a task of its own), cancel it with
    its cancel(). The walk is led from a worker, so the caller need not
    stay; `client` is the current one by default. `exclude`,
    `one_file_system` and `follow_links` are fingerprint_tree's."""
    _check(task_files)
    options = _options(exclude, one_file_system, follow_links)
    if client is None:
        from distributed import get_client
        client = get_client()
    return client.submit(_tree_task, _os.fsencode(root), task_files, jobs,
                         options, pure=False)
