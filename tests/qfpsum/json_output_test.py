#!/usr/bin/python3
"""qfpsum --json end to end: every line of print, check and audit parses
with Python's json, odd names included, and carries the facts of the text
line of the same run; a name that is not UTF-8 comes back byte for byte.

Usage: json_output_test.py QFPSUM FOLDER (FOLDER is emptied and used);
QUICKFP_TOOL_WRAPPER, when set, is the command qfpsum runs under."""

import base64
import json
import os
import shutil
import subprocess
import sys
import unittest

TOOL = os.fsencode(sys.argv[1]) if len(sys.argv) > 1 else b""
FOLDER = os.fsencode(sys.argv[2]) if len(sys.argv) > 2 else b""
WRAPPER = [os.fsencode(w) for w in os.environ.get("QUICKFP_TOOL_WRAPPER", "").split()]
DEADLINE = 120 if WRAPPER else 20  # seconds: a run that hangs fails

# Each of these names' bytes, as files of a tree.
ODD_NAMES = [
    b"plain",
    b"new\nline",
    b"back\\slash",
    b'quo"te',
    b"tab\there",
    "sep\u2028arator \u00e9".encode(),
    b"bad\xff\xfe",
    b"\x01control",
]


def qfpsum(*args, status=None):
    """Runs qfpsum in FOLDER under a deadline: (stdout, stderr bytes)."""
    run = subprocess.run(WRAPPER + [TOOL, *args], cwd=FOLDER, capture_output=True,
                         timeout=DEADLINE, check=False)
    if status is not None and run.returncode != status:
        raise AssertionError(f"status {run.returncode}, not {status}: {run.stderr!r}")
    return run.stdout, run.stderr


def json_lines(out):
    """Each line of `out` parsed, after the checks that they are lines of
    JSON Lines: each ends in a newline, and none holds a raw U+2028."""
    assert out.endswith(b"\n") or out == b"", out
    assert "\u2028".encode() not in out
    objects = [json.loads(line) for line in out.split(b"\n")[:-1]]
    for obj in objects:
        assert isinstance(obj, dict), obj
    return objects


def name_of(obj, key="name"):
    """The exact bytes of a JSON object's name."""
    if key + "_bytes" in obj:
        exact = base64.b64decode(obj[key + "_bytes"], validate=True)
        # The lossy name is the bytes with U+FFFD for each bad byte.
        assert obj[key] == exact.decode("utf-8", "replace"), obj
        return exact
    return obj[key].encode("utf-8")


def unescaped(name):
    """A name of a text line that begins with a backslash, unescaped."""
    out, i = bytearray(), 0
    while i < len(name):
        if name[i : i + 1] == b"\\":
            out += {b"\\": b"\\", b"n": b"\n", b"r": b"\r"}[name[i + 1 : i + 2]]
            i += 2
        else:
            out += name[i : i + 1]
            i += 1
    return bytes(out)


def text_name(line, head):
    """The name's bytes of a text line whose name follows `head` bytes."""
    if line.startswith(b"\\"):
        return unescaped(line[head + 1 :])
    return line[head:]


class JsonOutputTest(unittest.TestCase):
    def setUp(self):
        shutil.rmtree(FOLDER, ignore_errors=True)
        os.makedirs(os.path.join(FOLDER, b"tree"))
        for i, name in enumerate(ODD_NAMES):
            with open(os.path.join(FOLDER, b"tree", name), "wb") as f:
                f.write(bytes([65 + i]) * (1200 + 37 * i))

    def test_print_carries_the_facts_of_the_text_lines(self):
        text, _ = qfpsum(b"-j1", b"-r", b"tree", status=0)
        objects = json_lines(qfpsum(b"-j1", b"--json", b"-r", b"tree", status=0)[0])
        lines = text.split(b"\n")[:-1]
        self.assertEqual(len(objects), len(ODD_NAMES))
        self.assertEqual(len(objects), len(lines))
        for obj, line in zip(objects, lines):
            head = line.lstrip(b"\\").split(b" ")
            fingerprint, size = head[0].decode(), int(head[1])
            name = text_name(line, len(head[0]) + len(head[1]) + 3)
            self.assertEqual(obj["status"], "ok")
            self.assertEqual(
                (obj["fingerprint"], obj["size"], name_of(obj)), (fingerprint, size, name)
            )
        names = sorted(name_of(obj)[len(b"tree/") :] for obj in objects)
        self.assertEqual(names, sorted(ODD_NAMES))

    def test_a_name_not_utf8_comes_back_byte_for_byte(self):
        objects = json_lines(qfpsum(b"--json", b"tree/bad\xff\xfe", status=0)[0])
        self.assertEqual(name_of(objects[0]), b"tree/bad\xff\xfe")
        self.assertEqual(objects[0]["name"], "tree/bad\ufffd\ufffd")
        # A UTF-8 name has no name_bytes.
        plain = json_lines(qfpsum(b"--json", b"tree/plain", status=0)[0])
        self.assertNotIn("name_bytes", plain[0])

    def test_failures_are_objects_and_stay_on_standard_error(self):
        os.symlink(b"nowhere", os.path.join(FOLDER, b"dangling"))
        out, err = qfpsum(b"--json", b"tree/plain", b"dangling", b"tree", status=1)
        objects = json_lines(out)
        self.assertEqual([o["status"] for o in objects], ["ok", "failed", "failed"])
        gone, folder = objects[1], objects[2]
        self.assertEqual((gone["name"], gone["errno"]), ("dangling", "ENOENT"))
        self.assertEqual((folder["name"], folder["errno"]), ("tree", "EISDIR"))
        # The message on standard error ends with the same text.
        messages = err.decode().splitlines()
        self.assertEqual(messages, ["qfpsum: dangling: " + gone["error"],
                                    "qfpsum: tree: " + folder["error"]])

    def test_zero_ends_no_object_but_the_lists_read(self):
        out, _ = qfpsum(b"--json", b"-z", b"-r", b"tree", status=0)
        self.assertNotIn(b"\0", out)
        self.assertEqual(len(json_lines(out)), len(ODD_NAMES))
        with open(os.path.join(FOLDER, b"zlist"), "wb") as f:
            f.write(qfpsum(b"-z", b"-r", b"tree", status=0)[0])
        checked = json_lines(qfpsum(b"-c", b"-z", b"--json", b"zlist", status=0)[0])
        self.assertEqual({o["status"] for o in checked}, {"ok"})
        self.assertEqual(len(checked), len(ODD_NAMES))

    def test_check_carries_the_facts_of_the_text_lines(self):
        with open(os.path.join(FOLDER, b"list"), "wb") as f:
            f.write(qfpsum(b"-j1", b"-r", b"tree", status=0)[0])
        with open(os.path.join(FOLDER, b"tree", b"new\nline"), "ab") as f:
            f.write(b"grown")
        os.unlink(os.path.join(FOLDER, b"tree", b"tab\there"))
        os.unlink(os.path.join(FOLDER, b"tree", b"plain"))
        os.mkdir(os.path.join(FOLDER, b"tree", b"plain"))
        text, _ = qfpsum(b"-c", b"list", status=1)
        objects = json_lines(qfpsum(b"-c", b"--json", b"list", status=1)[0])
        lines = text.split(b"\n")[:-1]
        self.assertEqual(len(objects), len(lines))
        verdicts = {"ok": b"OK", "changed": b"FAILED", "failed": b"FAILED open or read",
                    "missing": b"FAILED open or read"}
        for obj, line in zip(objects, lines):
            name, verdict = line.rsplit(b": ", 1)
            self.assertEqual(text_name(name, 0), name_of(obj))
            self.assertEqual(verdicts[obj["status"]], verdict)
        by_name = {name_of(o)[len(b"tree/") :]: o for o in objects}
        grown = by_name[b"new\nline"]
        self.assertEqual(grown["status"], "changed")
        self.assertEqual(grown["size"], grown["listed_size"] + 5)
        self.assertEqual(by_name[b"tab\there"]["status"], "missing")
        self.assertEqual(by_name[b"tab\there"]["errno"], "ENOENT")
        self.assertEqual(by_name[b"plain"]["status"], "failed")
        self.assertEqual(by_name[b"plain"]["errno"], "EISDIR")
        self.assertEqual(by_name[b"bad\xff\xfe"]["status"], "ok")

    def test_audit_carries_the_facts_of_the_text_lines(self):
        with open(os.path.join(FOLDER, b"list"), "wb") as f:
            f.write(qfpsum(b"-j1", b"-r", b"tree", status=0)[0])
        tree = os.path.join(FOLDER, b"tree")
        with open(os.path.join(tree, 'sep\u2028arator \u00e9'.encode()), "ab") as f:
            f.write(b"x")
        os.rename(os.path.join(tree, b"bad\xff\xfe"), os.path.join(tree, b"moved\xff"))
        os.unlink(os.path.join(tree, b'quo"te'))
        with open(os.path.join(tree, b"new\\one"), "wb") as f:
            f.write(b"n" * 10)
        text, _ = qfpsum(b"-j1", b"-r", b"--audit=list", b"tree", status=1)
        objects = json_lines(
            qfpsum(b"-j1", b"-r", b"--json", b"--audit=list", b"tree", status=1)[0])
        lines = iter(text.split(b"\n")[:-1])
        seen = []
        for obj, line in zip(objects, lines):
            word, name = (line[1:] if line.startswith(b"\\") else line).split(b"  ", 1)
            self.assertEqual(obj["status"].encode(), word)
            self.assertEqual(text_name(line, len(word) + 2), name_of(obj))
            if word == b"moved":
                source = next(lines)
                self.assertEqual(text_name(source, 6), name_of(obj, "from"))
            seen.append((obj["status"], name_of(obj)[len(b"tree/") :]))
        self.assertEqual(next(lines, None), None)
        self.assertEqual(sorted(seen), sorted([
            ("changed", "sep\u2028arator \u00e9".encode()),
            ("moved", b"moved\xff"),
            ("missing", b'quo"te'),
            ("new", b"new\\one"),
        ]))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=1)
