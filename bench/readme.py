#!/usr/bin/env python3
"""Copies the headline figures of bench/results.md (the one-file figures and,
in short, the many-files ones) into the README, between its bench markers.
Usage: readme.py README RESULTS_MD"""
import pathlib
import re
import sys

MANY = "## Many files in one run"


def table_after(text, caption):
    """The markdown table that follows CAPTION and a blank line, or ''."""
    match = re.search(re.escape(caption) + r"\n\n(\|.*?\n)(?:\n|$)", text, flags=re.S)
    return match.group(1) if match else ""


def main():
    readme, results = map(pathlib.Path, sys.argv[1:3])
    one_file, _, many = results.read_text().partition(MANY)
    tables = [table_after(one_file, "Figures:")]
    short = table_after(many, "In short (the worst case of each figure):")
    if short:
        tables.append("\nMany files in one run (qfpsum), the worst case of each figure:\n\n" + short)
    text = re.sub(r"(<!-- bench:begin -->\n).*?(<!-- bench:end -->)",
                  lambda m: m.group(1) + "".join(tables) + m.group(2),
                  readme.read_text(), flags=re.S)
    readme.write_text(text)


if __name__ == "__main__":
    main()
