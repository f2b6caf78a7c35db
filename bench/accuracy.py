#!/usr/bin/python3
"""How well a run's DNA Painter file recovers the truth that qvr-simulate wrote.

usage: accuracy.py TRUTH_CSV DNAPAINTER_CSV

A unit is one 1-Mb bin on one side of Person A (paternal or maternal): the truth covers it when a
segment of truth.csv whose path begins with that side's letter reaches into the bin. Its true
grandparent line is the two-letter path that covers most of the bin. The DNA Painter file assigns
the unit when a line of that side with a code of two or more letters spans the bin; the assignment
is right when the code's first two letters are the true line.
"""

import csv
import sys
from collections import defaultdict

MB = 1000000
LINES = ("FF", "FM", "MF", "MM")


def chromosome_number(text):
    text = text.strip()
    return 23 if text in ("X", "23") else int(text)


def read_truth(path):
    # (chr, bin, side) -> {line: bp of the bin it covers}
    cover = defaultdict(lambda: defaultdict(int))
    with open(path, newline="", encoding="utf-8-sig") as f:
        for row in csv.DictReader(f):
            line = row["Path"].strip()[:2]
            if len(line) < 2:
                continue
            chr_ = chromosome_number(row["Chr"])
            start, end = int(row["Start"]), int(row["End"])
            for b in range(start // MB, (end - 1) // MB + 1):
                overlap = min(end, (b + 1) * MB) - max(start, b * MB)
                if overlap > 0:
                    cover[(chr_, b, line[0])][line] += overlap
    return cover


def read_painter(path):
    # (chr, bin, side) -> set of two-letter lines painted there
    painted = defaultdict(set)
    with open(path, newline="", encoding="utf-8-sig") as f:
        for row in csv.DictReader(f):
            code = row["Group"].strip()
            side = {"paternal": "F", "maternal": "M"}.get(row["Side"].strip())
            if len(code) < 2 or side is None:
                continue
            chr_ = chromosome_number(row["Chr"])
            for b in range(int(row["Start"]) // MB, int(row["End"]) // MB):
                painted[(chr_, b, side)].add(code[:2])
    return painted


def share(part, whole):
    return f"{part:5d} of {whole:5d} = {100.0 * part / whole:5.1f}%" if whole else f"{part:5d} of {whole:5d}"


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip().splitlines()[2])
    truth = read_truth(sys.argv[1])
    painted = read_painter(sys.argv[2])

    covered = assigned = right = right_any = 0
    by_side = {s: [0, 0, 0] for s in "FM"}
    confusion = defaultdict(int)  # (true line, painted line)
    for key, lines in truth.items():
        true_line = max(sorted(lines), key=lambda l: lines[l])
        side = key[2]
        covered += 1
        by_side[side][0] += 1
        got = painted.get(key)
        if not got:
            continue
        assigned += 1
        by_side[side][1] += 1
        guess = sorted(got)[0] if len(got) == 1 or true_line not in got else true_line
        confusion[(true_line, guess)] += 1
        if guess == true_line:
            right += 1
            by_side[side][2] += 1
        if got & set(lines):
            right_any += 1
    outside = sum(1 for key in painted if key not in truth)

    print(f"bins (1 Mb, per side) the truth covers:   {covered}")
    print(f"assigned by the DNA Painter file:        {share(assigned, covered)}")
    print(f"  of those, true grandparent line:       {share(right, assigned)}")
    print(f"  true line anywhere in the bin:         {share(right_any, assigned)}")
    for side, name in (("F", "paternal"), ("M", "maternal")):
        c, a, r = by_side[side]
        print(f"  {name:8s}: assigned {share(a, c)}; right {share(r, a)}")
    print(f"painted bins the truth does not cover:   {outside}")
    print("true line -> painted line (bins):")
    for t in LINES:
        cells = [f"{g} {confusion[(t, g)]:5d}" for g in LINES if g[0] == t[0]]
        print(f"  {t}: " + "   ".join(cells))


if __name__ == "__main__":
    main()
