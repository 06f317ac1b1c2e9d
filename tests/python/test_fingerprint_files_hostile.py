"""quickfp.fingerprint_files against other threads, fork() and Ctrl-C: each
case run many times in a child Python, so that a crash or a hang fails the
test (by the child's status or its deadline) instead of stopping pytest."""
import subprocess
import sys
import textwrap

import pytest

ROUNDS = 50
DEADLINE = 60  # seconds for a child's whole run of rounds

# What every child starts with: a few files to fingerprint, and a count of
# the process's threads.
PRELUDE = """
import os, signal, sys, tempfile, threading
import quickfp
folder = tempfile.mkdtemp()
files = []
for i in range(8):
    path = os.path.join(folder, f"f{i}")
    with open(path, "wb") as f:
        f.write(bytes(range(256)) * (i * 20))
    files.append(path)
def endless():
    while True:
        yield from files
def threads():
    return len(os.listdir("/proc/self/task"))
def threads_settle_at(count):
    # A joined Python thread may still be leaving the kernel's list.
    import time
    for _ in range(200):
        if threads() == count:
            return True
        time.sleep(0.01)
    return threads() == count
"""


def run_child(body):
    script = PRELUDE + textwrap.dedent(body)
    try:
        done = subprocess.run([sys.executable, "-c", script],
                              capture_output=True, timeout=DEADLINE)
    except subprocess.TimeoutExpired:
        pytest.fail("the child hung")
    assert done.returncode == 0, done.stderr.decode(errors="replace")
    return done.stdout.decode()


def test_closed_from_another_thread_while_its_source_runs():
    # The source waits, with the GIL let go, for the close to have been
    # asked: close() must neither wait for the source nor pull the iterator
    # from under it; the next call ends.
    out = run_child(f"""
    for round in range({ROUNDS}):
        in_source = threading.Event()
        closed = threading.Event()
        def source():
            yield from files
            in_source.set()
            closed.wait(10)
            for path in os.walk(folder):  # lets the GIL go
                yield files[0]
            yield from endless()
        results = quickfp.fingerprint_files(source(), jobs=2)
        taken = []
        def take():
            try:
                for result in results:
                    taken.append(result)
            except BaseException as error:
                taken.append(error)
        taker = threading.Thread(target=take)
        taker.start()
        assert in_source.wait(10)
        results.close()
        closed.set()
        taker.join(10)
        assert not taker.is_alive()
        assert all(isinstance(r, quickfp.FileResult) for r in taken), taken[-1]
        results.close()
        assert list(results) == []
    print("ok")
    """)
    assert out == "ok\n"


def test_closed_from_another_thread_at_any_moment():
    out = run_child(f"""
    import random, time
    before = threads()
    for round in range({ROUNDS}):
        def source():
            for path in endless():
                os.stat(path)  # lets the GIL go
                yield path
        results = quickfp.fingerprint_files(source(), jobs=3)
        closer = threading.Timer(random.random() / 500, results.close)
        closer.start()
        count = sum(1 for _ in results)
        closer.join()
        assert threads_settle_at(before), (threads(), before)
    print("ok")
    """)
    assert out == "ok\n"


def test_a_child_of_fork_finds_its_iterators_dead():
    out = run_child(f"""
    for round in range({ROUNDS}):
        results = quickfp.fingerprint_files(endless(), jobs=2)
        next(results)
        pid = os.fork()
        if pid == 0:
            status = 0
            try:
                next(results)
                status = 3
            except RuntimeError as error:
                status = 0 if "fork" in str(error) else 4
            results.close()
            with quickfp.fingerprint_files(files, jobs=2) as fresh:
                if [r.path for r in fresh] != files:
                    status = 5
            os._exit(status)
        _, status = os.waitpid(pid, 0)
        assert status == 0, status
        assert next(results).error is None  # the parent's goes on
        results.close()
        # A child that only leaves, its iterator still alive, and one made
        # while another thread is inside next().
        pid = os.fork()
        if pid == 0:
            sys.exit(0)
        assert os.waitpid(pid, 0)[1] == 0
    print("ok")
    """)
    assert out == "ok\n"


def test_a_child_forked_while_another_thread_iterates():
    out = run_child(f"""
    for round in range({ROUNDS // 5}):
        results = quickfp.fingerprint_files(endless(), jobs=2)
        stop = threading.Event()
        def take():
            for result in results:
                if stop.is_set():
                    break
        taker = threading.Thread(target=take)
        taker.start()
        for _ in range(5):
            pid = os.fork()
            if pid == 0:
                try:
                    next(results)
                    os._exit(3)
                except RuntimeError:
                    pass
                del results  # the thread inside next() is not here
                os._exit(0)
            assert os.waitpid(pid, 0)[1] == 0
        stop.set()
        taker.join(10)
        assert not taker.is_alive()
        results.close()
    print("ok")
    """)
    assert out == "ok\n"


def test_ctrl_c_in_the_source_comes_at_once():
    # SIGINT raised in the source, as Ctrl-C would: it must not wait for the
    # results of the thousands of paths read ahead.
    out = run_child(f"""
    late = []
    for round in range({ROUNDS}):
        fed, taken, taken_then = 0, 0, None
        def source():
            global fed, taken_then
            while True:
                fed += 1
                if fed == 3000 + round:
                    taken_then = taken
                    os.kill(os.getpid(), signal.SIGINT)
                yield files[fed % len(files)]
        results = quickfp.fingerprint_files(source(), jobs=2)
        try:
            for _ in results:
                taken += 1
        except KeyboardInterrupt:
            late.append(taken - taken_then)
        else:
            raise AssertionError("no KeyboardInterrupt")
        assert list(results) == []
        results.close()
    print(max(late))
    """)
    # The paths read ahead but not yet yielded are dropped, never yielded.
    assert int(out) <= 2


def test_jobs_beyond_any_machine():
    # 100000 jobs must not start 100000 threads: the library caps a batch's
    # threads as qfpsum's -j is capped, and the run works.
    out = run_child("""
    expected = [quickfp.fingerprint(path) for path in files]
    got = list(quickfp.fingerprint_files(files, jobs=100000))
    assert [(r.fingerprint, r.size) for r in got] == expected
    print("ok", threads() <= 1100)
    """)
    assert out == "ok True\n"
