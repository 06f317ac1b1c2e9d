"""quickfp.fingerprint_files: results in order from threads, failures as
values, the paths read as the results are taken, and no thread left behind
by an iterator that is dropped or closed."""
import errno
import gc
import os
import pathlib
import sys
import threading

import pytest
import quickfp


PF_EXITING = 0x4  # the kernel's flag of a thread on its way out
# The kernel's flag of its own workers for a ring's operations that cannot
# be done at once: they live in the process for seconds after, no thread of
# the module's.
PF_IO_WORKER = 0x10


def threads():
    """The process's threads, but those on their way out (the kernel lists a
    thread for a moment after its join returns: the join wakes as the thread
    leaves its memory, already exiting) and the kernel's ring workers."""
    gc.collect()  # iterators a failed test left behind
    count = 0
    for task in os.listdir("/proc/self/task"):
        try:
            with open(f"/proc/self/task/{task}/stat", "rb") as stat:
                # The fields after the name; the 7th is the kernel's flags.
                fields = stat.read().rpartition(b")")[2].split()
        except OSError:
            continue  # gone since the listing
        flags = int(fields[6]) if len(fields) > 6 else PF_EXITING
        count += not flags & (PF_EXITING | PF_IO_WORKER)
    return count


def mixed_paths(files, tmp_path):
    """The files, with names that fail between them, as every kind of path."""
    paths = []
    for i, path in enumerate(files):
        paths.append([path, os.fsdecode(path), pathlib.Path(os.fsdecode(path))][i % 3])
        if i % 5 == 2:
            paths.append(str(tmp_path / f"missing-{i}"))
        if i % 7 == 3:
            paths.append(os.fsencode(tmp_path))
    return paths


@pytest.mark.parametrize("jobs", [1, 2, 4, 0])
def test_results_in_order_as_fingerprint_gives_them(files, tmp_path, jobs):
    paths = mixed_paths(files, tmp_path) * 40  # many chunks
    results = list(quickfp.fingerprint_files(paths, jobs=jobs))
    assert [r.path for r in results] == paths
    for path, result in zip(paths, results):
        assert result.path is path
        try:
            assert (result.fingerprint, result.size) == quickfp.fingerprint(path)
            assert result.error is None
        except OSError as error:
            assert (result.fingerprint, result.size) == (None, None)
            assert type(result.error) is type(error)
            assert (result.error.errno, result.error.strerror, result.error.filename) == (
                error.errno, error.strerror, error.filename)
    assert isinstance(results[0], tuple) and results[0][0] is paths[0]


def test_no_paths():
    assert list(quickfp.fingerprint_files([])) == []
    assert list(quickfp.fingerprint_files(iter(()), jobs=3)) == []


def test_paths_are_read_as_the_results_are_taken(files):
    pulled = 0

    def endless():
        nonlocal pulled
        while True:
            pulled += 1
            yield files[pulled % len(files)]

    with quickfp.fingerprint_files(endless(), jobs=4) as results:
        first = next(results)
        assert first.error is None
        assert pulled <= 20000  # a bounded read ahead
        taken = [next(results) for _ in range(50000)]
        assert all(r.error is None for r in taken)
        assert pulled <= 50001 + 20000


def test_what_the_paths_raise_comes_after_the_results_before_it(files):
    def failing():
        yield from files[:5]
        raise KeyError("the source failed")

    results = quickfp.fingerprint_files(failing(), jobs=2)
    assert [next(results).path for _ in range(5)] == files[:5]
    with pytest.raises(KeyError, match="the source failed"):
        next(results)
    with pytest.raises(StopIteration):
        next(results)


@pytest.mark.parametrize("bad, kind", [(42, TypeError), ("a\0b", ValueError)])
def test_what_is_no_path_stops_the_run_in_its_place(files, bad, kind):
    results = quickfp.fingerprint_files([files[0], files[1], bad, files[2]])
    assert [r.path for r in (next(results), next(results))] == files[:2]
    with pytest.raises(kind):
        next(results)


@pytest.mark.parametrize("how", ["del", "close", "with", "cycle"])
def test_an_abandoned_iterator_ends_its_threads(files, how):
    before = threads()

    def endless():
        while True:
            yield from files

    results = quickfp.fingerprint_files(endless(), jobs=4)
    for _ in range(3):
        assert next(results).error is None
    assert threads() == before + 4  # the batch's thread and its 3 workers
    if how == "del":
        del results
    elif how == "close":
        results.close()
        with pytest.raises(StopIteration):
            next(results)
    elif how == "with":
        with results:
            next(results)
    else:
        holder = [results]
        holder.append(holder)
        del results, holder
        gc.collect()
    assert threads() == before


def test_an_iterator_never_started_ends_its_thread(files):
    before = threads()
    results = quickfp.fingerprint_files(files, jobs=2)
    del results
    assert threads() == before


def test_python_runs_while_the_threads_work(files):
    # With a switch interval this long, another thread gets the GIL only
    # when this one lets it go, as the iterator must while it waits.
    read_end, write_end = os.pipe()
    ran = []
    other = threading.Thread(target=lambda: ran.append(os.read(read_end, 1)))
    other.start()
    interval = sys.getswitchinterval()
    sys.setswitchinterval(1000)
    try:
        os.write(write_end, b"x")
        for _ in quickfp.fingerprint_files(files * 200, jobs=2):
            pass
        assert ran == [b"x"]
    finally:
        sys.setswitchinterval(interval)
        other.join()
        os.close(read_end)
        os.close(write_end)


def test_iterated_from_another_thread(files):
    results = quickfp.fingerprint_files(files, jobs=2)
    got = []
    worker = threading.Thread(target=lambda: got.extend(r.path for r in results))
    worker.start()
    worker.join(timeout=30)
    assert got == files
