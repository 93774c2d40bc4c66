#!/usr/bin/env python3
"""Makes the game's map files from text descriptions.

usage: mkmap.py DESCRIPTION.json OUTPUT_FOLDER

A map file holds one byte per tile, row by row: the tile's ground graphic
(255: no ground). The game finds the map's height by its number, and the
width from the file's length. A description is a list of maps:

  {"number": 3, "legend": {".": 1, "#": 30, "D": 145},
   "rows": ["#####", "#..D#", "#####"]}

Each character of a row is one tile; the legend gives its graphic (0-255).
A legend entry may also be a list [graphic, graphic, ...] to cycle through
graphics along the row. Only the standard library is used.
"""
import json
import os
import sys


def fail(message):
    sys.stderr.write("mkmap.py: " + message + "\n")
    sys.exit(1)


def build_map(desc, where="map"):
    """The bytes of one map file; a description that cannot make one fails."""
    number = desc.get("number")
    if not isinstance(number, int) or isinstance(number, bool) or not 1 <= number <= 256:
        fail("%s: \"number\" is a map number from 1 to 256." % where)
    rows = desc.get("rows")
    legend = desc.get("legend")
    if not isinstance(rows, list) or not rows or not all(isinstance(r, str) for r in rows):
        fail("%s: \"rows\" is a list of text rows." % where)
    if not isinstance(legend, dict):
        fail("%s: \"legend\" maps characters to graphics." % where)
    width = len(rows[0])
    if not 1 <= width <= 255 or not 1 <= len(rows) <= 255:
        fail("%s: a map is 1 to 255 tiles wide and high." % where)
    if any(len(r) != width for r in rows):
        fail("%s: every row is %d tiles wide." % (where, width))
    out = bytearray()
    for y, row in enumerate(rows):
        for x, ch in enumerate(row):
            if ch not in legend:
                fail("%s: row %d column %d: \"%s\" is not in the legend." % (where, y, x, ch))
            value = legend[ch]
            if isinstance(value, list):
                value = value[x % len(value)] if value else None
            if not isinstance(value, int) or isinstance(value, bool) or not 0 <= value <= 255:
                fail("%s: \"%s\" is a graphic from 0 to 255." % (where, ch))
            out.append(value)
    return bytes(out)


def main(argv):
    if len(argv) != 3:
        fail("usage: mkmap.py DESCRIPTION.json OUTPUT_FOLDER")
    try:
        with open(argv[1]) as f:
            maps = json.load(f)
    except (OSError, ValueError) as error:
        fail(str(error))
    if not isinstance(maps, list):
        fail("the description is a list of maps.")
    os.makedirs(argv[2], exist_ok=True)
    for i, desc in enumerate(maps):
        data = build_map(desc, "map %d" % i)
        with open(os.path.join(argv[2], "map%d.bytes" % desc["number"]), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv)
