#!/usr/bin/env python3
"""Checks the game's resource manifest and what generate.py made of it.

usage: check_resources.py MANIFEST GENERATED_FOLDER
"""
import json
import os
import struct
import sys
import wave
import zlib

SOUND_IDS = set(range(0, 12)) | set(range(30, 55)) | {56} | set(range(70, 74)) | set(range(80, 86))

manifest_path, folder = sys.argv[1:]
with open(manifest_path) as f:
    manifest = json.load(f)
errors = []


def expect(condition, message):
    if not condition:
        errors.append(message)


expect(len(manifest["fonts"]) == 16, "16 font resources")
expect(all(os.path.isfile(f["file"]) for f in manifest["fonts"]), "every font file is installed")
images = manifest["images"]
expect(len(images) == 17, "17 shared images")
expect(sorted(i.get("frame", 0) for i in images if i.get("frame")) == [11, 11, 13, 13, 14],
       "5 sprite sheets of 13, 11 or 14 pixel frames")
for image in images:
    for scale, prefix in manifest["imageFolders"].items():
        path = os.path.join(folder, "images", prefix.strip("/") + "-" + image["name"] + ".png")
        with open(path, "rb") as f:
            head = f.read(24)
        size = struct.unpack(">II", head[16:24])
        expect(head[:8] == b"\x89PNG\r\n\x1a\n" and size == (image["width"] * int(scale), image["height"] * int(scale)),
               path + ": a PNG of the manifest's size at scale " + scale)
starts = manifest.get("startImages", [])
expect("start/default" in [i["name"] for i in starts], "a default start image")
for image in starts:
    path = os.path.join(folder, "images", image["name"].replace("/", "-") + ".png")
    with open(path, "rb") as f:
        head = f.read(24)
    expect(head[:8] == b"\x89PNG\r\n\x1a\n" and struct.unpack(">II", head[16:24]) == (image["width"], image["height"]),
           path + ": a PNG of the start image's size")


def png_rows(path):
    """The rows of an RGBA PNG written with no row filters, as generate.py writes them."""
    with open(path, "rb") as f:
        data = f.read()
    width, height = struct.unpack(">II", data[16:24])
    pos, body = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        if kind == b"IDAT":
            body += data[pos + 8:pos + 8 + length]
        pos += 12 + length
    raw = zlib.decompress(body)
    stride = 1 + 4 * width
    return [raw[y * stride + 1:(y + 1) * stride] for y in range(height)]


def generated(names, what):
    """Each image of the names at each scale: (its manifest entry, its path,
    its rows); every name must be in the manifest."""
    found = [i for i in sum((manifest.get(k, []) for k in ("images", "profileImages", "hallImages", "screenImages")), [])
             if i["name"] in names]
    expect(len(found) == len(names), "every %s is in the manifest" % what)
    for image in found:
        for prefix in manifest["imageFolders"].values():
            path = os.path.join(folder, "images", prefix.strip("/") + "-" + image["name"] + ".png")
            yield image, path, png_rows(path)


# The images that texts are drawn on are plates, stretched sideways: every
# row one colour, light enough for the dark and blue texts.
TEXT_PLATES = {"window", "windowedge0", "windowedge1", "windowedge2", "windowedge3", "tabends", "tabstrip",
               "selectedtabends", "selectedtabstrip", "banner", "banner0", "banner1", "banner2", "button0",
               "button1", "mapbutton", "fieldframe", "numberplate", "cardportrait", "tablebackdrop"}
for image, path, rows in generated(TEXT_PLATES, "image that texts are drawn on"):
    expect(all(row == row[:4] * (len(row) // 4) for row in rows), path + ": a plate's rows are each one colour")
    middle = rows[len(rows) // (2 * (image["height"] // image.get("piece", image["height"])))]
    expect(sum(middle[:3]) >= 3 * 170, path + ": a plate is light in the middle of its piece")
# Frames painted over amounts and words (the wheel's sector edge and glow)
# are clear inside.
for image, path, rows in generated({"wheelframe", "wheelhighlight"}, "frame painted over texts"):
    middle = rows[len(rows) // 2]
    expect(middle[len(middle) // 2 + 3] == 0 and rows[0][3] == 255, path + ": a frame is clear inside")
sounds = manifest["sounds"]
expect({s["id"] for s in sounds} == SOUND_IDS and len(sounds) == 48, "the 48 registered sound ids")
for sound in sounds:
    with wave.open(os.path.join(folder, "sounds", os.path.basename(sound["name"]) + ".wav")) as w:
        seconds = w.getnframes() / w.getframerate()
    low, high = (10, 30) if sound["id"] >= 80 else (0.2, 1.5)
    expect(low - 0.01 <= seconds <= high + 0.01 and abs(seconds - sound["seconds"]) < 0.01,
           sound["name"] + ": %.2f s, not within %s to %s s" % (seconds, low, high))
with open(os.path.join(folder, "tables", "StartupTable.bytes"), "rb") as f:
    table = f.read()
values = manifest["textAssets"][0]["int32"]
expect(table == b"".join(struct.pack(">i", v) for v in values), "StartupTable: its values, big-endian")
for e in errors:
    print("FAILED: " + e)
print("%d checks failed" % len(errors))
sys.exit(1 if errors else 0)
