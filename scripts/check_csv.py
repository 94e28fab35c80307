#!/usr/bin/env python3
"""Checks that each spreadsheet (CSV) file a run wrote opens as a spreadsheet
would read it: parsed by the csv module, its rows of more than one cell form
one or more rectangular tables, each headed by a row whose first cell names
the array and whose other cells label the columns, each further row a label
and numbers; an array of one dimension, which its notes name, is a table
without that first row, each row a label and one number. The lines of one
cell (the file's notes) are passed over.
Usage: python3 scripts/check_csv.py FILE.csv ...; exits with 1 when a file
fails, naming the file and the row."""
import csv
import sys


def tables(path):
    with open(path, newline="") as f:
        rows = list(csv.reader(f))
    found, block = [], []
    for n, row in enumerate(rows, 1):
        if len(row) > 1:
            block.append((n, row))
        elif block:
            found.append(block)
            block = []
    if block:
        found.append(block)
    return found


def is_number(cell):
    try:
        float(cell)
    except ValueError:
        return False
    return True


def check(path):
    blocks = tables(path)
    if not blocks:
        return f"{path}: no table"
    shapes = []
    for block in blocks:
        width = len(block[0][1])
        # A line may end with a separator: one empty last cell on every row.
        last_empty = all(r[-1].strip() == "" for _, r in block)
        cells = width - 1 if last_empty else width
        n, head = block[0]
        # One dimension: a label and a number a row, no row of labels.
        single = cells == 2 and "(" not in head[0] and is_number(head[1])
        if not single and "(" not in head[0]:
            return f"{path} row {n}: the first cell does not name the array: {head[0]!r}"
        if not single and any(c.strip() == "" for c in head[1:cells]):
            return f"{path} row {n}: a column has no label"
        for n, row in block if single else block[1:]:
            if len(row) != width:
                return f"{path} row {n}: {len(row)} cells where the table has {width}"
            if row[0].strip() == "":
                return f"{path} row {n}: the row has no label"
            for c in row[1:cells]:
                if not is_number(c):
                    return f"{path} row {n}: {c.strip()!r} is not a number"
        shapes.append(f"{len(block)}" if single else f"{len(block) - 1}x{cells - 1}")
    print(f"{path}: {len(blocks)} table(s) of {', '.join(sorted(set(shapes)))} labelled values")
    return None


def main(argv):
    if len(argv) < 2:
        print("usage: python3 scripts/check_csv.py FILE.csv ...", file=sys.stderr)
        return 2
    bad = [m for m in (check(p) for p in argv[1:]) if m]
    for m in bad:
        print("CSV CHECK FAILED: " + m, file=sys.stderr)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
