#!/usr/bin/env python3
"""Checks a run of the game in the player: the log holds the given lines in
order, and each captured frame matches its golden PNG within a tolerance.

  check_run.py --log RUN.log --lines LINES.txt [--region X Y W H] [--frames DIR GOLDEN_DIR NAME...]

LINES.txt holds one expected log line per line (blank lines and lines
starting with # are skipped); each must appear in the log after the one
before. The PNGs are 8-bit RGB or RGBA, not interlaced; with a region only
that rectangle is compared (what moves on its own clock stays outside it).
"""

import argparse
import struct
import sys
import zlib

TOLERANCE = 3


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("%s is not a PNG" % path)
    at, idat, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError("%s: only 8-bit RGB or RGBA without interlace is read" % path)
    channels = 3 if colour == 2 else 4
    stride = width * channels
    raw = zlib.decompress(idat)
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b = previous[x]
            c = previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + a) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + b) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append(bytes(line))
        previous = line
    # Compared as RGB: the alpha of a captured frame says nothing.
    pixels = bytearray()
    for line in rows:
        for x in range(width):
            pixels += line[x * channels:x * channels + 3]
    return width, height, bytes(pixels)


def compare(frame, golden, region=None):
    fw, fh, fp = read_png(frame)
    gw, gh, gp = read_png(golden)
    if (fw, fh) != (gw, gh):
        return "%s is %dx%d, the golden frame %dx%d" % (frame, fw, fh, gw, gh)
    x0, y0, w, h = region or (0, 0, fw, fh)
    largest, at = 0, 0
    for y in range(max(0, y0), min(fh, y0 + h)):
        for i in range((y * fw + max(0, x0)) * 3, (y * fw + min(fw, x0 + w)) * 3):
            delta = abs(fp[i] - gp[i])
            if delta > largest:
                largest, at = delta, i // 3
    if largest > TOLERANCE:
        return "%s differs from %s by %d at %d,%d" % (frame, golden, largest, at % fw, at // fw)
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--log", required=True)
    parser.add_argument("--lines", required=True)
    parser.add_argument("--region", nargs=4, type=int, metavar=("X", "Y", "W", "H"))
    parser.add_argument("--frames", nargs="+", metavar="DIR GOLDEN_DIR NAME")
    args = parser.parse_args()
    failures = []
    log = open(args.log, encoding="utf-8", errors="replace").read().splitlines()
    at = 0
    for wanted in open(args.lines, encoding="utf-8").read().splitlines():
        if not wanted.strip() or wanted.startswith("#"):
            continue
        found = next((i for i in range(at, len(log)) if wanted in log[i]), None)
        if found is None:
            failures.append("not in the log after line %d: %s" % (at + 1, wanted))
            continue
        at = found + 1
    if args.frames:
        folder, golden_folder, names = args.frames[0], args.frames[1], args.frames[2:]
        for name in names:
            try:
                problem = compare("%s/%s" % (folder, name), "%s/%s" % (golden_folder, name), args.region)
            except (OSError, ValueError) as error:
                problem = str(error)
            if problem:
                failures.append(problem)
    for failure in failures:
        print("check_run: " + failure)
    print("check_run: %s" % ("FAILED" if failures else "ok"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
