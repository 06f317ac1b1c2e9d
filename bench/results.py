#!/usr/bin/env python3
"""The one writer of bench/results.md. A generated section sits between
"<!-- begin NAME -->" and "<!-- end NAME -->" and is replaced whole;
everything outside the markers is hand notes and stays as written. A
section not there yet is added at the end. The generators (report.py,
many_report.py, python_bench.py, fair_report.py) print a section's text;
this puts it in place.
Usage: results.py NAME [RESULTS] < TEXT
  NAME: one-file, many, python or fair; RESULTS: bench/results.md unless
  given (a copy in build/, say)."""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
SECTIONS = ("one-file", "many", "python", "fair")


def write_section(path, name, text):
    """Puts `text` as the generated section `name` of the file at `path`."""
    begin, end = f"<!-- begin {name} -->", f"<!-- end {name} -->"
    old = path.read_text() if path.exists() else ""
    block = f"{begin}\n{text.strip()}\n{end}"
    if old.count(begin) != old.count(end) or old.count(begin) > 1:
        sys.exit(f"results.py: {path}: the markers of {name} are not one pair")
    if begin in old:
        head, rest = old.split(begin, 1)
        new = head + block + rest.split(end, 1)[1]
    else:
        new = (old.rstrip() + "\n\n" if old.strip() else "") + block + "\n"
    path.write_text(new)


def main():
    if len(sys.argv) not in (2, 3) or sys.argv[1] not in SECTIONS:
        sys.exit(__doc__)
    results = pathlib.Path(sys.argv[2]) if len(sys.argv) > 2 else ROOT / "bench/results.md"
    text = sys.stdin.read()
    # A generator that failed before its tables leaves nothing: keep the old.
    if not text.strip():
        sys.exit(f"results.py: no text for the section {sys.argv[1]}: {results} left as it was")
    if re.search(r"<!-- (begin|end) ", text):
        sys.exit("results.py: a section's text holds markers of its own")
    write_section(results, sys.argv[1], text)


if __name__ == "__main__":
    main()
