#!/usr/bin/env python3
"""Makes the game data folder's description and its placeholder art and sound.

usage: generate.py MANIFEST BASE_DESCRIPTION OUTPUT_FOLDER

Reads the resource manifest and the start-up scene's description, writes
the placeholder images (PNG), sounds (WAV) and byte tables into the output
folder, and beside them "game-data.json": the scene's description with every
manifest resource added to "sharedassets0.assets" and named in the resource
manager, ready for kavra-build-data, and "resources.txt", the list of
resources by name. Only the standard library is used, and
the same manifest always gives the same bytes.
"""
import json
import re
import math
import os
import struct
import sys
import wave
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "game-data"))
import mkmap  # noqa: E402

SHARED = "sharedassets0.assets"
DEFAULT_RESOURCES = "kavra default resources"
FONT_SHADER = {"file": DEFAULT_RESOURCES, "id": 10101}
FIRST_ASSET_ID = 1000


def fail(message):
    sys.stderr.write("generate.py: " + message + "\n")
    sys.exit(1)


def name_seed(name):
    return zlib.crc32(name.encode("utf-8"))


def write_png(path, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) +
                  chunk(b"IEND", b""))


def placeholder_image(path, name, width, height, frame, pale=False):
    # A colour of its own per name; a sheet's frames are outlined and numbered
    # by shade so each frame can be told apart on screen. A pale one (pictures
    # that texts are drawn over) is mixed half with white.
    seed = name_seed(name)
    base = ((seed >> 16) & 0xFF, (seed >> 8) & 0xFF, seed & 0xFF)
    columns = max(1, width // frame) if frame else 1

    def pixel(x, y):
        if frame:
            fx, fy = x % frame, y % frame
            index = (y // frame) * columns + x // frame
            if fx == 0 or fy == 0 or fx == frame - 1 or fy == frame - 1:
                return (255, 255, 255, 255)
            shade = 60 + (index * 37) % 160
            shaded = tuple(c * shade // 255 for c in base)
            return tuple(128 + c // 2 for c in shaded) + (255,) if pale else shaded + (255,)
        if x == 0 or y == 0 or x == width - 1 or y == height - 1:
            return (255, 255, 255, 255)
        checker = ((x // 4) + (y // 4)) % 2
        shaded = tuple(c // (1 + checker) for c in base)
        return tuple(128 + c // 2 for c in shaded) + (255,) if pale else shaded + (255,)

    write_png(path, width, height, pixel)


def plate_image(path, width, height, colour, edge, piece, shade):
    """A plain plate for art that text is drawn on (tabs, banners, buttons,
    field caps): one light colour, softly shaded from top to bottom and edged
    above and below, the same along every row so that it stretches
    sideways cleanly. A sheet of pieces stacked one above the other shades
    each piece on its own."""
    line = max(1, piece // 18)

    def pixel(x, y):
        py = y % piece
        if py < line or py >= piece - line:
            return tuple(edge) + (255,)
        t = py / max(1, piece - 1)
        light = 1 + shade / 3 - shade * t
        return tuple(min(255, int(c * light)) for c in colour) + (255,)

    write_png(path, width, height, pixel)


def ring_image(path, width, height, colour):
    """A frame drawn around what lies under it (a wheel sector's edge, its
    glow): a band along the border, clear inside, so that the amounts and
    words painted before it still read."""
    line = max(2, min(width, height) // 10)

    def pixel(x, y):
        if x < line or y < line or x >= width - line or y >= height - line:
            return tuple(colour) + (255,)
        return (0, 0, 0, 0)

    write_png(path, width, height, pixel)


def pin_image(path, name, width, height):
    """A map pin: a round head on a thin stick, clear around it."""
    seed = name_seed(name)
    base = (128 + (seed >> 16) % 128, 64 + (seed >> 8) % 96, 48 + seed % 64)
    radius = width / 2 - 0.5
    cx, cy = width / 2 - 0.5, radius

    def pixel(x, y):
        d = math.hypot(x - cx, y - cy)
        if d <= radius:
            light = 1.0 if d < radius * 0.8 else 0.7
            return tuple(int(c * light) for c in base) + (255,)
        if y > cy and abs(x - cx) <= max(1, width // 12):
            return (70, 70, 70, 255)
        return (0, 0, 0, 0)

    write_png(path, width, height, pixel)


def placeholder_sound(path, sound_id, seconds, music):
    rate = 11025
    count = int(round(seconds * rate))
    pitch = 220.0 * 2 ** ((sound_id % 24) / 12.0)
    frames = bytearray()
    for i in range(count):
        t = i / rate
        if music:
            # Four notes a second over a steady fifth.
            note = pitch * (1.0, 1.25, 1.5, 2.0)[int(t * 4) % 4]
            value = 0.25 * math.sin(2 * math.pi * note * t) + 0.15 * math.sin(2 * math.pi * pitch * 1.5 * t)
        else:
            value = 0.5 * math.sin(2 * math.pi * pitch * t) * (1.0 - i / count)
        frames.extend(struct.pack("<h", int(value * 32767)))
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(bytes(frames))


def ground_sheet_png(path, frame, columns, rows, night):
    """A ground sheet: frames numbered down each column, each a tile of its own
    shade with a lighter top edge, darker at night."""
    def pixel(x, y):
        index = (x // frame) * rows + y // frame
        seed = name_seed("ground%d" % index)
        base = [96 + (seed >> 16) % 128, 96 + (seed >> 8) % 128, 64 + seed % 96]
        if y % frame < max(1, frame // 12):
            base = [min(255, c + 50) for c in base]
        if ((x % frame) // max(1, frame // 4) + (y % frame) // max(1, frame // 4)) % 2:
            base = [c * 7 // 8 for c in base]
        if night:
            base = [c // 3 for c in base[:2]] + [base[2] // 2]
        return (base[0], base[1], base[2], 255)

    write_png(path, frame * columns, frame * rows, pixel)
    with open(path, "rb") as f:
        return f.read()


def layer_png(path, width, height, top, bottom, bumps):
    """A backdrop layer: a band from one colour to another whose upper edge
    rises and falls (hills), transparent above it."""
    def pixel(x, y):
        edge = height // 3 + int((height // 4) * math.sin(x * bumps * 2 * math.pi / width))
        if y < edge:
            return (0, 0, 0, 0)
        t = (y - edge) / max(1, height - edge)
        return (int(top[0] + (bottom[0] - top[0]) * t), int(top[1] + (bottom[1] - top[1]) * t),
                int(top[2] + (bottom[2] - top[2]) * t), 255)

    write_png(path, width, height, pixel)


def cloud_png(path, width, height, night, alpha=230):
    shade = (120, 120, 150) if night else (250, 250, 255)

    def pixel(x, y):
        dx = (x - width / 2) / (width / 2)
        dy = (y - height / 2) / (height / 2)
        inside = dx * dx + dy * dy * 1.6 <= 1.0
        return shade + (alpha,) if inside else (0, 0, 0, 0)

    write_png(path, width, height, pixel)


def map_art(out, folders, add, listing):
    """The maps' own images at each scale: the ground sheet (split in a head
    that differs by day and night and a tail both share), the backdrop layers
    of each style, the clouds and the destination marker."""
    for scale, folder in sorted(folders.items()):
        factor = int(scale)
        prefix = folder.strip("/")
        made = []
        for night in (0, 1):
            path = os.path.join(out, "images", "%s-groundsheet%d.png" % (prefix, night))
            data = ground_sheet_png(path, 24 * factor, 8, 16, night)
            # The last 12 bytes are the end chunk, the same in both sheets.
            made.append(("groundhead%d" % night, data[:-12]))
            if night == 0:
                made.append(("groundtail", data[-12:]))
                made.append(("groundhub", data))
        for name, data in made:
            path = os.path.join(out, "images", "%s-%s.bytes" % (prefix, name))
            with open(path, "wb") as f:
                f.write(data)
        pictures = []
        for style in range(4):
            for night in (0, 1):
                dim = 3 if night else 1
                far = os.path.join(out, "images", "%s-backfar%d%d.png" % (prefix, style, night))
                layer_png(far, 240 * factor, 60 * factor, (90 // dim, 130 // dim, 170 // dim),
                          (60 // dim, 90 // dim, 120 // dim), 2 + style)
                near = os.path.join(out, "images", "%s-backnear%d%d.png" % (prefix, style, night))
                layer_png(near, 240 * factor, 50 * factor, (70 // dim, 150 // dim, 60 // dim),
                          (40 // dim, 100 // dim, 40 // dim), 3 + style)
                pictures += [("backfar%d%d" % (style, night), far), ("backnear%d%d" % (style, night), near)]
        for kind, (w, h) in enumerate(((64, 24), (40, 16))):
            for night in (0, 1):
                path = os.path.join(out, "images", "%s-cloud%d%d.png" % (prefix, kind, night))
                cloud_png(path, w * factor, h * factor, night)
                pictures.append(("cloud%d%d" % (kind, night), path))
        path = os.path.join(out, "images", "%s-destination.png" % prefix)
        placeholder_image(path, "destination", 32 * factor, 110 * factor, 0)
        pictures.append(("destination", path))
        for name, path in pictures + [(n, os.path.join(out, "images", "%s-%s.bytes" % (prefix, n)))
                                      for n, _ in made]:
            listing.append("mapimage %s" % (folder + name))
            add(folder + name, {"class": "TextAsset", "source": os.path.abspath(path), "fields": {"m_Name": name}})


def checked(entry, key, kind, where):
    if key not in entry or not isinstance(entry[key], kind) or isinstance(entry[key], bool):
        fail("%s: \"%s\" is missing or of the wrong kind." % (where, key))
    return entry[key]


def copy_builtin_skin(base_dir, files):
    """The game draws its texts with copies of the built-in skin's label
    style: the skin, its script and its textures come from the default data's
    built-in resources."""
    if DEFAULT_RESOURCES not in files:
        fail("the description needs \"%s\"." % DEFAULT_RESOURCES)
    path = os.path.join(base_dir, "..", "default", "data.json")
    try:
        with open(path) as f:
            default = json.load(f)
    except (OSError, ValueError) as error:
        fail(str(error))
    builtin = next((e for e in default.get("files", []) if e.get("name") == DEFAULT_RESOURCES), None)
    objects = builtin.get("objects", []) if builtin else []
    skin = next((o for o in objects if o.get("class") == "MonoBehaviour"
                 and o.get("fields", {}).get("m_Name") == "GameSkin"), None)
    if skin is None:
        fail("the default data has no built-in GameSkin.")
    wanted = {skin["id"], skin["fields"]["m_Script"]}
    wanted |= {int(n) for n in re.findall(r'"m_Background": (\d+)', json.dumps(skin)) if int(n)}
    target = files[DEFAULT_RESOURCES]["objects"]
    present = {o.get("id") for o in target}
    for obj in objects:
        if obj.get("id") in wanted and obj.get("id") not in present:
            target.append(obj)


def main(argv):
    if len(argv) != 4:
        fail("usage: generate.py MANIFEST BASE_DESCRIPTION OUTPUT_FOLDER")
    manifest_path, base_path, out = argv[1:]
    try:
        with open(manifest_path) as f:
            manifest = json.load(f)
        with open(base_path) as f:
            description = json.load(f)
    except (OSError, ValueError) as error:
        fail(str(error))
    base_dir = os.path.dirname(os.path.abspath(base_path))
    for sub in ("images", "sounds", "tables"):
        os.makedirs(os.path.join(out, sub), exist_ok=True)

    files = {entry.get("name"): entry for entry in description.get("files", [])}
    if "mainData" not in files or SHARED not in files:
        fail("the description needs \"mainData\" and \"%s\"." % SHARED)
    # Sources of the description are relative to its own folder.
    for entry in description["files"]:
        for obj in entry.get("objects", []):
            if isinstance(obj.get("source"), str) and not os.path.isabs(obj["source"]):
                obj["source"] = os.path.normpath(os.path.join(base_dir, obj["source"]))

    copy_builtin_skin(base_dir, files)
    shared = files[SHARED]["objects"]
    container = []
    # One line per resource for the tests that load them by name:
    # "font NAME", "image NAME WIDTH HEIGHT", "texture NAME WIDTH HEIGHT",
    # "sound NAME SECONDS" or "table NAME BYTES".
    listing = []
    names = set()
    next_id = [FIRST_ASSET_ID]

    def add(resource, obj):
        # Resources are found by their name in lower case.
        key = resource.lower()
        if key in names:
            fail("the resource name \"%s\" is used twice." % resource)
        names.add(key)
        obj["id"] = next_id[0]
        next_id[0] += 1
        shared.append(obj)
        container.append([key, {"file": SHARED, "id": obj["id"]}])
        return obj["id"]

    for i, font in enumerate(manifest.get("fonts", [])):
        where = "font %d" % i
        name = checked(font, "name", str, where)
        size = checked(font, "size", int, where)
        texture_id, material_id = next_id[0], next_id[0] + 1
        next_id[0] += 2
        shared.append({"class": "Texture2D", "id": texture_id, "fields": {"m_Name": name + " texture"}})
        shared.append({"class": "Material", "id": material_id,
                       "fields": {"m_Name": name + " material", "m_Shader": FONT_SHADER}})
        listing.append("font " + name)
        add(name, {"class": "Font", "source": checked(font, "file", str, where),
                   "fields": {"m_Name": os.path.basename(name), "m_FontSize": size, "m_Texture": texture_id,
                              "m_DefaultMaterial": material_id}})

    folders = checked(manifest, "imageFolders", dict, "manifest")
    # The shared images, then the display profiles' own, then the hall's.
    for i, image in enumerate(manifest.get("images", []) + manifest.get("profileImages", []) +
                              manifest.get("hallImages", []) + manifest.get("hubImages", []) +
                              manifest.get("screenImages", [])):
        where = "image %d" % i
        name = checked(image, "name", str, where)
        width, height = checked(image, "width", int, where), checked(image, "height", int, where)
        frame = image.get("frame", 0)
        if width <= 0 or height <= 0 or not isinstance(frame, int) or frame < 0:
            fail("%s: sizes are positive and a frame size is 0 or more." % where)
        if frame and (width % frame or height % frame):
            fail("%s: a sprite sheet is a whole number of %d-pixel frames." % (where, frame))
        style = image.get("style", "")
        if style not in ("", "plate", "cloud", "pin", "ring"):
            fail("%s: the style is \"plate\", \"cloud\", \"pin\" or \"ring\"." % where)
        colour = image.get("colour", [224, 232, 240])
        edge = image.get("edge", [c * 3 // 5 for c in colour] if isinstance(colour, list) else [])
        piece = image.get("piece", height)
        shade = image.get("shade", 0.12)
        if style in ("plate", "ring"):
            if not isinstance(shade, (int, float)) or isinstance(shade, bool) or not 0 <= shade <= 0.5:
                fail("%s: a plate's shade is 0 to 0.5." % where)
            if not all(isinstance(c, list) and len(c) == 3 and all(isinstance(v, int) and 0 <= v <= 255 for v in c)
                       for c in (colour, edge)):
                fail("%s: a plate's colour and edge are three values of 0 to 255." % where)
            if not isinstance(piece, int) or piece <= 0 or height % piece:
                fail("%s: a plate's piece height divides its height." % where)
        for scale, folder in sorted(folders.items()):
            factor = int(scale)
            path = os.path.join(out, "images", folder.strip("/") + "-" + name + ".png")
            if style == "plate":
                plate_image(path, width * factor, height * factor, colour, edge, piece * factor, shade)
            elif style == "cloud":
                # Thin enough that what lies under a drifting cloud still reads.
                cloud_png(path, width * factor, height * factor, False, 150)
            elif style == "pin":
                pin_image(path, name, width * factor, height * factor)
            elif style == "ring":
                ring_image(path, width * factor, height * factor, colour)
            else:
                placeholder_image(path, name, width * factor, height * factor, frame * factor, image.get("pale") is True)
            listing.append("image %s %d %d" % (folder + name, width * factor, height * factor))
            add(folder + name, {"class": "TextAsset", "source": os.path.abspath(path),
                                "fields": {"m_Name": name}})

    # The start screen's images, textures stretched over the screen: one per
    # screen size it asks for (either way round) and the default.
    for i, image in enumerate(manifest.get("startImages", [])):
        where = "start image %d" % i
        name = checked(image, "name", str, where)
        width, height = checked(image, "width", int, where), checked(image, "height", int, where)
        if not 0 < width <= 2048 or not 0 < height <= 2048:
            fail("%s: a start image is 1 to 2048 pixels wide and high." % where)
        path = os.path.join(out, "images", name.replace("/", "-") + ".png")
        placeholder_image(path, name, width, height, 0)
        listing.append("texture %s %d %d" % (name, width, height))
        add(name, {"class": "Texture2D", "source": os.path.abspath(path),
                   "fields": {"m_Name": os.path.basename(name)}})

    for i, sound in enumerate(manifest.get("sounds", [])):
        where = "sound %d" % i
        sound_id = checked(sound, "id", int, where)
        name = checked(sound, "name", str, where)
        seconds = sound.get("seconds")
        if not isinstance(seconds, (int, float)) or not 0 < seconds <= 60:
            fail("%s: \"seconds\" is a length of up to 60 s." % where)
        path = os.path.join(out, "sounds", os.path.basename(name) + ".wav")
        placeholder_sound(path, sound_id, seconds, sound_id >= 80)
        listing.append("sound %s %s" % (name, repr(float(seconds))))
        # A 2D clip: the game plays its sounds flat on the host's source.
        add(name, {"class": "AudioClip", "source": os.path.abspath(path),
                   "fields": {"m_Name": os.path.basename(name), "m_3D": False}})

    for i, table in enumerate(manifest.get("textAssets", [])):
        where = "text asset %d" % i
        name = checked(table, "name", str, where)
        values = checked(table, "int32", list, where)
        if not all(isinstance(v, int) and -2**31 <= v < 2**31 for v in values):
            fail("%s: \"int32\" holds 32-bit integers." % where)
        path = os.path.join(out, "tables", name + ".bytes")
        with open(path, "wb") as f:
            f.write(b"".join(struct.pack(">i", v) for v in values))
        listing.append("table %s %d" % (name, 4 * len(values)))
        add(name, {"class": "TextAsset", "source": os.path.abspath(path), "fields": {"m_Name": name}})

    # The maps: one byte per tile, made by the map tool from the manifest's rows.
    for i, desc in enumerate(manifest.get("maps", [])):
        data = mkmap.build_map(desc, "map %d" % i)
        name = "maps/map%d" % desc["number"]
        path = os.path.join(out, "tables", "map%d.bytes" % desc["number"])
        with open(path, "wb") as f:
            f.write(data)
        listing.append("map %s %d" % (name, len(data)))
        add(name, {"class": "TextAsset", "source": os.path.abspath(path), "fields": {"m_Name": "map%d" % desc["number"]}})
    map_art(out, folders, add, listing)

    main_objects = files["mainData"]["objects"]
    main_objects[:] = [o for o in main_objects if o.get("class") != "ResourceManager"]
    main_objects.append({"class": "ResourceManager", "fields": {"m_Container": container, "m_DependentAssets": []}})
    with open(os.path.join(out, "resources.txt"), "w") as f:
        f.write("\n".join(listing) + "\n")
    with open(os.path.join(out, "game-data.json"), "w") as f:
        json.dump(description, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main(sys.argv)
