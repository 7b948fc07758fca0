#!/usr/bin/env python3
"""Writes the programs' style sheets (dark, grey, slate) from one rule table.

The three sheets share most of their rules; keeping them as one table, each
line marked with the sheets that carry it, means a shared rule is edited once.
usage: generate-styles.py [TABLE [OUTDIR]]
(defaults: resources/tools/stylesheets.rules into resources/zavapp/styles)
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_TABLE = os.path.join(HERE, "stylesheets.rules")
DEFAULT_OUT = os.path.join(HERE, "..", "zavapp", "styles")
# The loader reads the sheet's name from this header; it must stay as it is.
HEADER = "/*\nNAME={name}\n**DON'T CHANGE TEXT ABOVE THIS POINT**\n*/\n"


def fail(table, number, why):
    sys.exit("%s:%d: %s" % (table, number, why))


def read_table(table):
    """Returns the sheet names and, per sheet, its lines in order."""
    names = None
    lines = {}
    with open(table, encoding="utf-8") as f:
        rows = f.read().split("\n")
    if rows and rows[-1] == "":
        rows.pop()
    for number, row in enumerate(rows, 1):
        if row.startswith("#") or row == "":
            continue
        if row.startswith("@sheets "):
            names = row.split()[1:]
            if not names or len(set(n[0] for n in names)) != len(names):
                fail(table, number, "sheet names need distinct first letters")
            lines = {n: [] for n in names}
            continue
        if names is None:
            fail(table, number, "rule line before the @sheets line")
        marks, text = row[:len(names)], row[len(names) + 1:]
        if len(row) > len(names) and row[len(names)] != " ":
            fail(table, number, "the sheet marks are followed by one space")
        if len(marks) != len(names):
            fail(table, number, "short sheet marks")
        for name, mark in zip(names, marks):
            if mark == name[0]:
                # zav@_ is the sheet's own colour-table prefix (zavdark_, ...).
                lines[name].append(text.replace("zav@_", "zav%s_" % name))
            elif mark != ".":
                fail(table, number, "mark %r is neither %r nor '.'" % (mark, name[0]))
    if names is None:
        fail(table, len(rows), "no @sheets line")
    return names, lines


def main(argv):
    if len(argv) > 3:
        sys.exit(__doc__)
    table = argv[1] if len(argv) > 1 else DEFAULT_TABLE
    out = argv[2] if len(argv) > 2 else DEFAULT_OUT
    names, lines = read_table(table)
    os.makedirs(out, exist_ok=True)
    for name in names:
        text = HEADER.format(name=name) + "".join(l + "\n" for l in lines[name])
        with open(os.path.join(out, name + ".css"), "w", encoding="utf-8", newline="\n") as f:
            f.write(text)


if __name__ == "__main__":
    main(sys.argv)
