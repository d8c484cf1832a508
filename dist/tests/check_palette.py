#!/usr/bin/env python3
"""Checks the paint programs' palette against the game's legend: every
colour the map loader knows is in it, nothing else is except the one floor
colour, which must mean floor to the game, and GIMP and Krita can read it.

    check_palette.py --palette virus-legend.gpl --legend src/sim/legend.h"""

import argparse
import re
import sys


def legend_colours(path):
    with open(path) as f:
        found = re.findall(r"constexpr\s+LegendColour\s+(kLegend\w+)\s*\{\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+)\s*\}", f.read())
    return {name: tuple(int(v) for v in rgb) for name, *rgb in found}


def palette_entries(path, problems):
    with open(path) as f:
        lines = f.read().splitlines()
    if not lines or lines[0] != "GIMP Palette":
        problems.append("the first line is not 'GIMP Palette'")
    entries = []
    for number, line in enumerate(lines[1:], 2):
        if not line.strip() or line.startswith("#") or re.match(r"(Name|Columns):", line):
            continue
        match = re.match(r"^\s*(\d{1,3})\s+(\d{1,3})\s+(\d{1,3})\t(\S.*)$", line)
        if not match:
            problems.append("line %d is not 'R G B<tab>name': %r" % (number, line))
            continue
        rgb = tuple(int(v) for v in match.groups()[:3])
        if max(rgb) > 255:
            problems.append("line %d: a value above 255" % number)
        entries.append((rgb, match.group(4)))
    return entries


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--palette", required=True)
    parser.add_argument("--legend", required=True)
    args = parser.parse_args()
    problems = []
    legend = legend_colours(args.legend)
    if len(legend) < 2:
        problems.append("found only %d colours in %s" % (len(legend), args.legend))
    entries = palette_entries(args.palette, problems)
    colours = [rgb for rgb, _ in entries]
    names = [name for _, name in entries]
    for name in sorted(legend):
        if legend[name] not in colours:
            problems.append("%s %s is not in the palette" % (name, legend[name]))
    floors = [(rgb, name) for rgb, name in entries if rgb not in legend.values()]
    if len(floors) != 1 or floors[0][1] != "Floor":
        problems.append("the palette's colours outside the legend should be one, named Floor: %s" % floors)
    if len(set(colours)) != len(colours) or len(set(names)) != len(names):
        problems.append("a colour or a name is in the palette twice")
    for problem in problems:
        print("FAIL: " + problem)
    if not problems:
        print("%s: the %d legend colours and the floor" % (args.palette, len(legend)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
