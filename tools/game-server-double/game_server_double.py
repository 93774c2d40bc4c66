#!/usr/bin/env python3
"""A loopback double of the game server, for testing the game client end to end.

It listens on 127.0.0.1 on an ephemeral port, runs one named scenario against
the client and prints a transcript of the frames in both directions. Given a
client command after "--", it starts the client with the server's address in
KAVRA_GAME_SERVER_HOST / KAVRA_GAME_SERVER_PORT and the scenario's name in
KAVRA_GAME_SCENARIO, and exits 0 only when the scenario held and the client
passed. Every wait is bounded (10 s at most, the client's connection 120 s
while it runs); a mismatch or a time-out exits 1.

Its protocol code is written on its own, from the wire description, not from
the client's codec: frames are [command i8][length u16 BE][payload], values
big-endian, texts an i16 byte count plus UTF-8. The key exchange is raw:
client E5 00 00, server E5 00 (k+1) k key[0..k-1]; the chained key is
K[0] = key[0], K[i] = K[i-1] ^ key[i]; every later byte in each direction is
XORed with K[index], each direction with its own index wrapping at k.
"""

import argparse
import os
import random
import select
import socket
import struct
import subprocess
import sys
import threading
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "game-list-server"))
import list_server  # noqa: E402

WAIT = 10.0  # the longest any single wait may take, in seconds
CONNECT_WAIT = 120.0  # the longest a running client may take to connect, in seconds
KEY_COMMAND = -27


class Mismatch(Exception):
    pass


def hexbytes(data):
    return " ".join("%02X" % b for b in data)


def chain_key(key):
    chained = []
    for i, b in enumerate(key):
        chained.append(b if i == 0 else chained[i - 1] ^ b)
    return bytes(chained)


def text(value):
    """A text as the game writes it: an i16 byte count, then UTF-8."""
    data = value.encode("utf-8")
    if len(data) > 32767:
        raise ValueError("text too long for its count")
    return struct.pack(">h", len(data)) + data


def log(line):
    print(line, flush=True)


class Peer:
    """One accepted client connection with its own key positions."""

    def __init__(self, sock, name):
        self.sock = sock
        self.name = name
        self.key = None
        self.send_index = 0
        self.receive_index = 0
        sock.settimeout(WAIT)

    def _xor(self, data, direction):
        if self.key is None:
            return bytes(data)
        out = bytearray()
        for b in data:
            if direction == "out":
                out.append(b ^ self.key[self.send_index])
                self.send_index = (self.send_index + 1) % len(self.key)
            else:
                out.append(b ^ self.key[self.receive_index])
                self.receive_index = (self.receive_index + 1) % len(self.key)
        return bytes(out)

    def recv_exact(self, n, wait=WAIT):
        self.sock.settimeout(wait)
        data = bytearray()
        while len(data) < n:
            try:
                chunk = self.sock.recv(n - len(data))
            except socket.timeout:
                raise Mismatch("%s: timed out after %.1f s waiting for %d bytes (got %s)"
                               % (self.name, wait, n, hexbytes(data)))
            if not chunk:
                raise Mismatch("%s: the client closed after %s, expected %d bytes"
                               % (self.name, hexbytes(data), n))
            data.extend(chunk)
        return bytes(data)

    def send_raw(self, data, label):
        log("%s -> client raw  %s   (%s)" % (self.name, hexbytes(data), label))
        self.sock.sendall(data)

    def expect_key_request(self):
        wire = self.recv_exact(3)
        log("%s <- client raw  %s   (key request)" % (self.name, hexbytes(wire)))
        if wire != b"\xE5\x00\x00":
            raise Mismatch("%s: expected the key request E5 00 00, got %s" % (self.name, hexbytes(wire)))

    def send_key(self, key):
        k = len(key)
        self.send_raw(bytes([0xE5, 0x00, k + 1, k]) + bytes(key), "key reply, k=%d" % k)
        self.key = chain_key(key)
        log("%s    chained key %s" % (self.name, hexbytes(self.key)))

    def read_frame(self, wait=WAIT):
        wire_header = self.recv_exact(3, wait)
        header = self._xor(wire_header, "in")
        command = struct.unpack(">b", header[0:1])[0]
        length = struct.unpack(">H", header[1:3])[0]
        wire_payload = self.recv_exact(length, wait) if length else b""
        payload = self._xor(wire_payload, "in")
        log("%s <- client cmd %d len %d payload [%s]   wire %s" % (
            self.name, command, length, hexbytes(payload), hexbytes(wire_header + wire_payload)))
        return command, payload, wire_header + wire_payload

    def encode_frame(self, command, payload):
        """The frame's bytes on the wire, logged; the key moves on past them,
        so frames are encoded in the order they are sent."""
        if len(payload) > 65535:
            raise ValueError("payload too long for a frame")
        plain = struct.pack(">bH", command, len(payload)) + payload
        wire = self._xor(plain, "out")
        log("%s -> client cmd %d len %d payload [%s]   wire %s" % (
            self.name, command, len(payload), hexbytes(payload[:64]) + (" ..." if len(payload) > 64 else ""),
            hexbytes(wire[:16]) + (" ..." if len(wire) > 16 else "")))
        return wire

    def send_frame(self, command, payload):
        self.sock.sendall(self.encode_frame(command, payload))

    def expect_frame(self, command, payload):
        got_command, got_payload, _ = self.read_frame()
        if got_command != command or got_payload != payload:
            raise Mismatch("%s: expected cmd %d [%s], got cmd %d [%s]" % (
                self.name, command, hexbytes(payload), got_command, hexbytes(got_payload)))

    def expect_silence(self, seconds):
        """Nothing may arrive for the given time."""
        self.sock.settimeout(seconds)
        try:
            data = self.sock.recv(64)
        except socket.timeout:
            return
        raise Mismatch("%s: expected silence, got %s" % (self.name, hexbytes(data) if data else "the end"))

    def expect_end(self, allowed_prefix=b""):
        """The client closes; only a prefix of allowed_prefix may come first."""
        data = bytearray()
        deadline = time.monotonic() + WAIT
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise Mismatch("%s: the client did not close within %.0f s" % (self.name, WAIT))
            self.sock.settimeout(left)
            try:
                chunk = self.sock.recv(4096)
            except socket.timeout:
                continue
            except ConnectionResetError:
                chunk = b""
            if not chunk:
                break
            data.extend(chunk)
        if data and not allowed_prefix.startswith(bytes(data)):
            raise Mismatch("%s: unexpected bytes before the close: %s" % (self.name, hexbytes(data)))
        log("%s <- client closed%s" % (self.name, (" after " + hexbytes(data)) if data else ""))

    def close(self):
        log("%s    server closes" % self.name)
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.sock.close()


class Server:
    def __init__(self):
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(4)
        self.port = self.listener.getsockname()[1]
        self.count = 0
        # The client's process once the double has started it.
        self.client = None

    def accept(self, wait=None):
        """The client's next connection. A client the double started may
        take CONNECT_WAIT: it connects after its start-up and the screens it
        walks first, at the pace of its frames, which a loaded machine slows
        far beyond WAIT; a client that has exited fails at once."""
        if wait is None:
            wait = CONNECT_WAIT if self.client is not None else WAIT
        deadline = time.monotonic() + wait
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise Mismatch("no client connected within %.0f s" % wait)
            self.listener.settimeout(min(left, 0.25))
            try:
                sock, _ = self.listener.accept()
                break
            except socket.timeout:
                if self.client is not None and self.client.poll() is not None:
                    raise Mismatch("the client exited with status %d before it connected" % self.client.returncode)
        self.count += 1
        peer = Peer(sock, "conn%d" % self.count)
        log("%s    accepted" % peer.name)
        return peer


HELLO_KEY = [0x5A, 0x0F, 0xC3]


def handshake(server, key=HELLO_KEY):
    peer = server.accept()
    peer.expect_key_request()
    peer.send_key(key)
    return peer


def scenario_hello(server):
    peer = handshake(server)
    _, _, wire = peer.read_frame()
    if wire != bytes([0xA5, 0x55, 0x97, 0x52]):
        raise Mismatch("the first frame -1 [08] should arrive as A5 55 97 52, got %s" % hexbytes(wire))
    # Server text is data: format marks and a path must arrive unchanged.
    peer.send_frame(-9, text("hello {0} %s ../../etc/passwd \u00e9"))
    peer.send_frame(-9, text("second"))
    peer.expect_frame(-1, bytes([0x09]))
    peer.expect_end()


def drop_after(server, millis, logged_in=False):
    # Timed from the key request, which the client writes right after it
    # counts itself connected; with logged_in the player's log-in comes
    # first, inside the same time.
    peer = server.accept()
    peer.expect_key_request()
    requested = time.monotonic()
    peer.send_key(HELLO_KEY)
    if logged_in:
        expect_login(peer)
    peer.expect_silence(max(0.0, requested + millis / 1000.0 - time.monotonic()))
    peer.close()


def scenario_drop400(server):
    drop_after(server, 400)


def scenario_drop600(server):
    drop_after(server, 600)


def scenario_queued(server):
    peer = server.accept()
    peer.expect_key_request()
    # Whatever the client queued waits for the key.
    peer.expect_silence(0.3)
    peer.send_key([0x01, 0x80, 0x7F, 0xFF, 0x10, 0x22, 0x33])
    peer.expect_frame(-55, bytes([4]) + text("queued before the key"))
    peer.expect_frame(-1, bytes([0x08]))
    peer.expect_end()


def scenario_traffic(server):
    peer = handshake(server)
    # Counted so far: the key request 0 + 5, the key reply 4 + 5 = 14 bytes;
    # this frame of 2028 bytes brings the total to 2047.
    peer.send_frame(-9, text("t" * 2026))
    peer.expect_end()


def scenario_reconnect(server):
    first = server.accept()
    # The first attempt is closed by the client: at most its key request.
    first.expect_end(allowed_prefix=b"\xE5\x00\x00")
    second = handshake(server, [0x11, 0x22, 0x33, 0x44, 0x55])
    # The login queued for the first server must not come here.
    second.expect_frame(-1, bytes([0x08]))
    second.expect_end()


def scenario_garbage(server):
    replies = [
        ("key length 0", bytes([0xE5, 0x00, 0x01, 0x00])),
        ("negative key length", bytes([0xE5, 0x00, 0x02, 0xFF, 0x01])),
        ("key longer than its frame", bytes([0xE5, 0x00, 0x02, 0x7F, 0x01])),
    ]
    for label, reply in replies:
        peer = server.accept()
        peer.expect_key_request()
        peer.send_raw(reply, label)
        peer.expect_end()
    # Keyed, then a frame that claims 500 bytes and ends after 10.
    peer = handshake(server)
    plain = struct.pack(">bH", 7, 500) + bytes(range(10))
    peer.send_raw(peer._xor(plain, "out"), "frame cut short")
    peer.close()


def scenario_stall(server):
    peer = server.accept()
    peer.expect_key_request()
    log("%s    stalls" % peer.name)
    peer.expect_end()


def scenario_failtwice(server):
    # Two attempts, each ended by the server right after its key reply: two
    # failed connects.
    for _ in range(2):
        peer = server.accept()
        peer.expect_key_request()
        peer.send_key(HELLO_KEY)
        peer.close()


LOGIN_PASSWORD = "s3cr3t-pw"


HELLO_COMMANDS = (-1, -17, -79, -86)


def device_hash(value):
    """The client's 32-bit text hash (h * 31 + c) of its device tag."""
    h = 0
    for c in value:
        h = (h * 31 + ord(c)) & 0xFFFFFFFF
    return struct.pack(">I", h)


def login_env(server):
    """The list server the login scenario's client downloads its list from."""
    lists = list_server.start("x*G\r\nS1:127.0.0.1:%d\r\n" % server.port, log)
    return {"KAVRA_GAME_SERVER_LIST": list_server.url_of(lists)}


def scenario_login(server):
    # The way in: after the list download and the choice of row 1 the client
    # sends the device hash (-52), then the login (-2) with the name
    # lower-cased and the password as typed, the only frame carrying it.
    # The connection's own hello frames may come first.
    peer = handshake(server)
    for command, payload in ((-52, device_hash("device")),
                             (-2, text("ann") + text(LOGIN_PASSWORD) + text("kavra-game-client"))):
        while True:
            got, body, _ = peer.read_frame()
            if got not in HELLO_COMMANDS:
                break
        if got != command or body != payload:
            raise Mismatch("expected cmd %d [%s], got cmd %d [%s]" % (command, hexbytes(payload), got, hexbytes(body)))
    peer.expect_end()


def expect_hello(peer):
    """The client's four frames after connecting."""
    for command in (-1, -17, -79, -86):
        got, payload, _ = peer.read_frame()
        if got != command:
            raise Mismatch("expected hello frame %d, got %d [%s]" % (command, got, hexbytes(payload)))
        if command == -17 and payload[1:5] != struct.pack(">i", 10000):
            raise Mismatch("the client description starts %s" % hexbytes(payload[:5]))


def scenario_player(server):
    # The player's own connect: the client's four hello frames, then a
    # message whose image length runs far past its frame (dropped), a text
    # and the closing text; the player quits and closes.
    peer = handshake(server)
    expect_hello(peer)
    peer.send_frame(-92, bytes([0]) + struct.pack(">i", 0x7FFFFFFF))
    peer.send_frame(-9, text("hello from the double"))
    peer.send_frame(-9, text("the double says goodbye"))
    peer.expect_end()


def drain(peer):
    """Reads and drops whatever the client sends until it closes."""
    def run():
        try:
            while True:
                readable, _, _ = select.select([peer.sock], [], [], 0.2)
                if readable and not peer.sock.recv(4096, socket.MSG_DONTWAIT):
                    log("%s <- client closed its side" % peer.name)
                    return
        except (OSError, ValueError) as e:
            log("%s    drain ended: %s" % (peer.name, e))
    thread = threading.Thread(target=run, daemon=True)
    thread.start()
    return thread


def chaos_payloads(command):
    """What the chaos scenario sends for one command: payloads cut after one
    and three bytes, and a payload whose every 16-bit count reads 0x7FFF (and
    every 32-bit one 0x7FFF7FFF)."""
    counts = b"\x7F\xFF" * 48
    return [counts[:1], bytes([1, 0x7F, 0xFF]), counts]


# The features whose handlers read their own messages: the hall's rooms and
# tables, the world, the hub, the market and the runners.
CHAOS_FEATURES = (3, 9, 10, 11, 12)


def scenario_chaos(server):
    # Every command the client could receive, each cut short, with counts of
    # 0x7FFF, and in a shuffled order: first with no feature, then after the
    # player's data, then in each feature; then a frame whose header promises
    # more than arrives before the server goes away. The client drops what
    # it cannot read, shows that the session ended and keeps running.
    peer = handshake(server)
    expect_hello(peer)
    drain(peer)
    shuffle = random.Random(94)

    def round_of_chaos(label):
        sends = [(command, payload) for command in range(-128, 128) if command != -27
                 for payload in chaos_payloads(command)]
        shuffle.shuffle(sends)
        log("%s    chaos: %s, %d frames" % (peer.name, label, len(sends)))
        for command, payload in sends:
            peer.send_frame(command, payload)
        # The client reads one message every few milliseconds: the round is
        # read before the next starts (and before the close, which would
        # discard what is still unread).
        time.sleep(len(sends) * 0.007)

    try:
        round_of_chaos("no feature")
        peer.send_frame(-4, player_data())
        round_of_chaos("after the player's data")
        for feature in CHAOS_FEATURES:
            peer.send_frame(-4, player_data())
            peer.send_frame(-1, struct.pack(">b", feature))
            round_of_chaos("feature %d" % feature)
        plain = struct.pack(">bH", -9, 200) + text("cut")
        peer.send_raw(peer._xor(plain, "out"), "a frame cut short by the close")
    except OSError as e:
        log("%s    the client closed first: %s" % (peer.name, e))
    time.sleep(0.2)
    peer.close()


def play_reply(peer, command, payload, welcome=True, into_world=True):
    """What the play and tour scenarios answer to one of the client's frames.
    Without into_world (a player without a character) the catalogue's end
    leaves the client to create one."""
    if command in (-2, -12):
        # A login, or quick play: either way the player's data.
        peer.send_frame(-4, player_data())
    elif command == -11:
        peer.send_frame(-11, catalogue_index([(1, 3)]))
    elif command == -14 and len(payload) == 2:
        image_id = struct.unpack(">h", payload)[0]
        peer.send_frame(-14, image_entry(image_id, 3, GOOD_IMAGE))
    elif command in CATALOGUE_TABLES:
        peer.send_frame(command, CATALOGUE_TABLES[command]())
        if command == CATALOGUE_REQUESTS[-1]:
            # The catalogue is whole: into the world.
            if welcome:
                peer.send_frame(-9, text("Welcome to the double"))
            if into_world:
                peer.send_frame(-1, bytes([9]))
    elif command == 50 and len(payload) == 6:
        # The double has one world map: whichever map is asked for, the
        # client enters that one at entry 0 on an open tile (an entry of -1
        # in the reply would be a refusal, with its text after it).
        peer.send_frame(50, enter_map(PLAY_MAP, 0, *PLAY_ENTRY_POINT))


def enter_map(map_id, entry, x, y):
    """Reply 50 in the world: no players, no props, no points, no areas."""
    return struct.pack(">bbhhbbbh", map_id, entry, x, y, 0, 0, 0, 0)


# The world map the double sends the client to (the reply's map number is
# one below the map file's, "maps/map3" of the game's data), and an open tile
# on it (column 8, row 4 of 24-pixel tiles).
PLAY_MAP = 2
PLAY_ENTRY_POINT = (8 * 24 + 12, 4 * 24 + 12)


def scenario_play(server):
    # Local play by hand: the login is taken as typed, the catalogue is
    # served and the world entered; then the double answers map entries and
    # waits until the player leaves.
    # A person logs in: the connection may come long after the start.
    peer = server.accept(wait=3600)
    peer.expect_key_request()
    peer.send_key(HELLO_KEY)
    while True:
        try:
            command, payload, _ = peer.read_frame(wait=3600)
        except Mismatch as e:
            log("%s    play ends: %s" % (peer.name, e))
            return
        play_reply(peer, command, payload)


# ---- the catalogue's first synchronisation ----

def png(width, height, rgba, edge=None):
    """A small truecolour+alpha PNG, written here from the file format: one
    colour, or framed by a one-pixel edge of another."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    def pixel(x, y):
        on_edge = edge is not None and (x in (0, width - 1) or y in (0, height - 1))
        return bytes(edge if on_edge else rgba)
    rows = b"".join(b"\x00" + b"".join(pixel(x, y) for x in range(width)) for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows))
            + chunk(b"IEND", b""))


GOOD_IMAGE = png(4, 2, [0x20, 0x80, 0xF0, 0xFF])
# A PNG signature and a header chunk cut off: refused by the client.
BAD_IMAGE = GOOD_IMAGE[:8] + b"\x00\x00\x00\x0dIHDR\xde\xad\xbe\xef" + b"\x00" * 9

# Table versions in the index's order: frames, templates, texts, areas, markers.
VERSIONS = (2, 5, 7, 9, 11)
CATALOGUE_REQUESTS = (-15, -16, -37, -40, -41)


def catalogue_index(images, versions=VERSIONS, later_images=()):
    out = struct.pack(">b", len(images))
    for image_id, version in images:
        out += struct.pack(">hh", image_id, version)
    out += struct.pack(">5h", *versions)
    out += struct.pack(">b", len(later_images))
    for image_id, version in later_images:
        out += struct.pack(">hh", image_id, version)
    return out + struct.pack(">i", len(images) + len(later_images))


def image_entry(image_id, version, data, base=None):
    out = struct.pack(">hhH", image_id, version, len(data)) + data
    return out + (struct.pack(">h", base) if base is not None else b"")


def frames_table():
    # Frame 3 in image 1 at x 200 (unsigned), width byte 0xC8 (-56).
    return struct.pack(">h", 1) + struct.pack(">hhBBbb", 3, 1, 200, 4, -56, 2)


def templates_table():
    figure = struct.pack(">hihh", 0, 100, 7, -1) + text("walker") + struct.pack(">bbbbh", 1, 4, 2, 9, 33)
    figure += b"".join(struct.pack(">hbb", 3, 1, -1) for _ in range(15))
    simple = struct.pack(">hihh", 3, 5, 6, -2) + text("crate") + struct.pack(">bh", 8, 44)
    variant = struct.pack(">hihh", 5, 1, 2, 3) + struct.pack(">h", 77)
    return struct.pack(">h", 3) + figure + simple + variant


def text_entries_table():
    return struct.pack(">h", 1) + struct.pack(">h", 4) + text("gate") + text("a way out") + struct.pack(">ibh", 12, 1, 6)


def object_defs_table():
    area = struct.pack(">h", 9) + text("field") + text("open ground") + struct.pack(">hhbbhhbb", 1, 2, -3, 4, 7, 5, 1, 2)
    area += struct.pack(">bbbb", 1, 2, -1, -2)
    return struct.pack(">h", 1) + area


def placements_table():
    return struct.pack(">h", 2) + struct.pack(">hhbbb", 1, 9, 3, 10, 11) + struct.pack(">hhbbb", 2, 9, 4, 12, 13)


CATALOGUE_TABLES = {
    -15: frames_table,
    -16: templates_table,
    -37: text_entries_table,
    -40: object_defs_table,
    -41: placements_table,
}


def first_sync(peer):
    """Everything is missing: the client asks for image 1 and the five tables."""
    peer.expect_frame(-11, b"")
    peer.send_frame(-11, catalogue_index([(1, 3)]))
    peer.expect_frame(-14, struct.pack(">h", 1))
    for command in CATALOGUE_REQUESTS:
        peer.expect_frame(command, b"")
    peer.send_frame(-14, image_entry(1, 3, GOOD_IMAGE))
    for command in CATALOGUE_REQUESTS:
        peer.send_frame(command, CATALOGUE_TABLES[command]())


def scenario_catalogue_first_sync(server):
    peer = handshake(server)
    first_sync(peer)
    peer.expect_end()


def scenario_player_catalogue(server):
    # The player's canvas connects and says hello, then synchronises.
    peer = handshake(server)
    expect_hello(peer)
    first_sync(peer)
    peer.expect_end()


def scenario_catalogue_rerun(server):
    # A second start with the same versions asks for nothing after the index.
    peer = handshake(server)
    first_sync(peer)
    peer.expect_frame(-11, b"")
    peer.send_frame(-11, catalogue_index([(1, 3)]))
    peer.expect_end()


def scenario_catalogue_bad_image(server):
    # Image 1 changes version and comes back corrupt; then a new image 2
    # that is no image at all.
    peer = handshake(server)
    first_sync(peer)
    peer.expect_frame(-11, b"")
    peer.send_frame(-11, catalogue_index([(1, 4)], later_images=[(2, 1)]))
    peer.expect_frame(-14, struct.pack(">h", 1))
    peer.expect_frame(-14, struct.pack(">h", 2))
    peer.send_frame(-14, image_entry(1, 4, BAD_IMAGE))
    peer.send_frame(-14, image_entry(2, 1, b"GIF89a not a picture"))
    peer.expect_end()


# ---- the hub catalogue's synchronisation and the hub data ----

HUB_IMAGES = ((0, 3), (1, 4))  # index, version
HUB_FRAMES_VERSION, HUB_TABLES_VERSION = 5, 6


def hub_catalogue_index():
    out = struct.pack(">b", len(HUB_IMAGES))
    for index, version in HUB_IMAGES:
        out += struct.pack(">hh", index, version)
    return out + struct.pack(">ii", HUB_FRAMES_VERSION, HUB_TABLES_VERSION)


def hub_table_record():
    """The ten sections of the hub's table record, each with entries."""
    out = struct.pack(">hb", 1, 7) + text("Lamp") + struct.pack(">bb5h8h", 1, 2, 10, 11, 12, 13, 14, *range(1, 9))
    out += struct.pack(">hbh", 1, 3, 30)                      # text entries
    out += struct.pack(">h", 99)                              # pair[1] of the first group
    out += struct.pack(">h", 31)                              # second values of the text entries
    out += struct.pack(">hb", 1, 4) + text("cat") + text("a cat") + struct.pack(">ihhh3hb", 1000, 2, 3, 4, 5, 6, 7, 2)
    out += bytes(range(36)) + struct.pack(">b3h", 9, 10, 11, 12)
    out += struct.pack(">bhhbb", 1, 5, 6, 1, 2) + text("hay") + struct.pack(">hh", 7, 8)
    out += struct.pack(">b", 2) + b"".join(struct.pack(">hh", a, a + 1) + text("skip") + struct.pack(">hh", a + 2, a + 3)
                                            for a in (1, 5))
    out += struct.pack(">bh", 1, 300) + text("Big Lamp") + struct.pack(">5hb8h", 1, 2, 3, 4, 5, 6, *range(-1, -9, -1))
    out += struct.pack(">hh", 1, 20) + text("run") + struct.pack(">hhh4h", 21, 22, 2, 1, 2, 3, 4)
    out += struct.pack(">bhh", 1, 40, 41) + text("gold") + struct.pack(">ii", 100000, 200000)
    return out


def hub_frames_table():
    # Frame 2 in image 0 at x 0xF6: -10 here.
    return struct.pack(">hhhbbbb", 1, 2, 0, -10, 3, 4, 5)


def hub_data():
    """Reply 60: the six runs and the player's hub fields."""
    out = struct.pack(">bbhbh", 2, 100, 1, 101, 2)           # run A
    out += struct.pack(">bbh", 1, 3, 4)                        # run B
    out += struct.pack(">ibb", 5000, 6, 7)                     # money, level, rank
    out += struct.pack(">b", 0)                                # run C
    out += struct.pack(">bhh", 1, 8, 9)                        # run D
    out += struct.pack(">bi?hb", 4, 5, True, 300, 9)           # b, i, f, second level and rank
    out += struct.pack(">bhi", 1, 10, 70000)                   # run E
    return out + struct.pack(">bhi", 1, 11, 80000)             # run F


def hub_sync(peer, owner=77):
    """Nothing stored: n images, the frames and the tables (n + 2 requests),
    then the hub once every reply is in."""
    peer.expect_frame(51, b"")
    peer.send_frame(51, hub_catalogue_index())
    for index, _ in HUB_IMAGES:
        peer.expect_frame(54, struct.pack(">h", index))
    peer.expect_frame(55, b"")
    peer.expect_frame(56, b"")
    for index, version in HUB_IMAGES:
        image = png(4 + index, 2, [0x40, 0xC0, 0x20, 0xFF])
        peer.send_frame(54, struct.pack(">hhH", index, version, len(image)) + image)
    peer.send_frame(55, hub_frames_table())
    peer.send_frame(56, hub_table_record())
    peer.expect_frame(60, b"")
    peer.send_frame(60, hub_data())
    # With nothing pending the hub enters its map: 25, entry 0, at 0, 0, and
    # the own hub is asked for.
    peer.expect_frame(50, bytes([25, 0, 0, 0, 0, 0]))
    peer.expect_frame(61, struct.pack(">i", owner))


OWN_HUB_ID = 77


def hub_layout(owner, kinds):
    """Reply 61: the owner, one plot block per kind (-1 empty), no figures,
    no extra pen columns, seven values, the plots' classes, no machine job."""
    out = struct.pack(">ib", owner, len(kinds))
    for kind in kinds:
        out += struct.pack(">b", kind)
        if kind != -1:
            out += struct.pack(">hbb???", 30, 80, 0, False, False, False)
    out += struct.pack(">bbb", 0, 0, 0)
    out += struct.pack(">7h", 1, 2, 3, 4, 0, 5, 0)
    return out + bytes([1] * len(kinds)) + struct.pack(">hh", 0, 0)


def scenario_hub_plant(server):
    """The own hub is asked for and laid out; the client clears the tapped
    empty plot, plants item 7 on it from the menu, and the plant is echoed."""
    peer = handshake(server)
    peer.expect_frame(61, struct.pack(">i", OWN_HUB_ID))
    peer.send_frame(61, hub_layout(OWN_HUB_ID, [-1, 7, -1]))
    peer.expect_frame(64, struct.pack(">ibb", OWN_HUB_ID, 0, 7))
    peer.send_frame(64, struct.pack(">ibb", OWN_HUB_ID, 0, 7))
    peer.expect_end()


def scenario_hub_sync(server):
    peer = handshake(server)
    hub_sync(peer)
    peer.expect_end()


def scenario_player_hub(server):
    # The player's canvas connects and says hello, then the hub synchronises.
    peer = handshake(server)
    expect_hello(peer)
    # The player's check has not logged in: its own id is 0.
    hub_sync(peer, 0)
    return peer


def scenario_player_hub_buy(server):
    # As player_hub; then 3 of the crop with key 7 bought at its first price
    # from the shop: request 62 [key, quantity, price kind], answered with the
    # item, its count and the player's new amounts.
    peer = scenario_player_hub(server)
    # The shop's icons ask for their images (82 and -80, left unanswered) first.
    while True:
        command, payload, _ = peer.read_frame()
        if command not in (82, -80):
            break
    if (command, payload) != (62, struct.pack(">hbb", 7, 3, 1)):
        raise Mismatch("%s: expected cmd 62 [00 07 03 01], got cmd %d [%s]" % (peer.name, command, hexbytes(payload)))
    peer.send_frame(62, struct.pack(">hbibiii", 7, 3, 0, 0, 4000, 6, 7))


# ---- the game hall: rooms, tables and a table ----

HALL_ROOM = 10
HALL_TABLE = 4
OWN_ID = 77


def hall_rooms():
    """Reply 6: three rooms in two groups."""
    return bytes([11, 1, 2, 0]) + bytes([HALL_ROOM, 0, 1, 0]) + bytes([12, 2, 2, 0])


def hall_tables():
    """Reply 7: the room's two tables, the second locked."""
    return (bytes([HALL_ROOM]) + bytes([HALL_TABLE, 0x23, 0]) + struct.pack(">i", 500) +
            bytes([5, 0x10, 1]) + struct.pack(">i", 900))


def scenario_hall_rooms(server):
    # The hall asks for a game's rooms; the client opens the first room of
    # the first group and joins the first table.
    peer = handshake(server)
    peer.expect_frame(-1, bytes([3]))
    peer.send_frame(6, hall_rooms())
    peer.expect_frame(7, bytes([HALL_ROOM]))
    peer.send_frame(7, hall_tables())
    peer.expect_frame(8, bytes([HALL_ROOM, HALL_TABLE]) + text(""))
    peer.expect_end()


def player_block(player_id, name, ready, seat):
    return (struct.pack(">i", player_id) + text(name) + struct.pack(">i", 1000) + bytes([0]) +
            struct.pack(">i", 0) + bytes([1 if ready else 0]) + struct.pack(">h", seat))


def enter_table(seats, own_name="me"):
    """Reply 8: the host (player 40, ready) in seat 0, the client in seat 1,
    the other seats empty; a bet of 250."""
    blocks = (player_block(40, "host", True, 0) + player_block(OWN_ID, own_name, False, 1) +
              struct.pack(">i", -1) * (seats - 2))
    return bytes([HALL_ROOM, HALL_TABLE]) + struct.pack(">ii", 40, 250) + blocks


def scenario_table_join_ready(server):
    # Joining a table: the server seats the client beside the host; the
    # client becomes ready and says so at the table.
    peer = handshake(server)
    peer.expect_frame(8, bytes([HALL_ROOM, HALL_TABLE]) + text(""))
    peer.send_frame(8, enter_table(4))
    peer.expect_frame(16, bytes([HALL_ROOM, HALL_TABLE, 1]))
    peer.send_frame(16, struct.pack(">i", OWN_ID) + bytes([1]))
    peer.expect_frame(9, bytes([HALL_ROOM, HALL_TABLE]) + text("ready!"))
    peer.expect_end()


# ---- the reward wheel ----

WHEEL_PLAYER = 77


def wheel_answer(rewards):
    """Command -64 for the wheel's player: value 0 and the reward lines."""
    body = struct.pack(">ihb", WHEEL_PLAYER, 0, len(rewards))
    for kind, amount in rewards:
        body += struct.pack(">bi", kind, amount)
    return body


def scenario_wheel(server):
    # Two spins of wheel 7: the first charged to 150 degrees (power 60) and
    # answered with coins, experience and the second currency; the second
    # charged to 120 (power 30) and answered with one reward.
    peer = handshake(server)
    peer.expect_frame(-64, struct.pack(">hh", 7, 60))
    peer.send_frame(-64, wheel_answer([(2, 100), (3, 50), (4, 5)]))
    peer.expect_frame(-64, struct.pack(">hh", 7, 30))
    peer.send_frame(-64, wheel_answer([(2, 10)]))
    peer.expect_end()



# ---- the race ----

RACE_IDS = [11, 12, 13, 14, 15, 16]


def race_info(name):
    """Command 2: icon, name, stat, number, two grades."""
    return struct.pack(">h", 5) + text(name) + struct.pack(">hbbb", 80, 3, 1, 2)


def scenario_race(server):
    # The betting phase opens and asks about the first racer; a slot tap
    # asks about racer 13; a bet of 200 on racer 12 is confirmed; the menu's
    # list arrives after the waiting; the race starts 44 s in; then, after
    # the racers finished, the result pays 400.
    peer = handshake(server)
    body = bytes([0])
    for i, rid in enumerate(RACE_IDS):
        body += struct.pack(">bbhh", rid, i + 1, 1, 1)
    peer.send_frame(1, body + struct.pack(">h", 30))
    peer.expect_frame(2, bytes([11]))
    peer.send_frame(2, race_info("Ace"))
    peer.expect_frame(2, bytes([13]))
    peer.send_frame(2, race_info("Bolt"))
    peer.expect_frame(5, bytes([12]) + struct.pack(">i", 200))
    peer.send_frame(5, bytes([12]) + struct.pack(">i", 200))
    peer.expect_frame(8, b"")
    peer.send_frame(8, bytes([2]) + struct.pack(">h", 1) + text("first") + struct.pack(">h", 2) + text("second"))
    peer.expect_frame(8, b"")
    body = bytes([1, 0])
    for rid in RACE_IDS:
        body += struct.pack(">bhb", rid, 1, 2) + struct.pack(">hhhh", 500, 1, 500, 2)
    peer.send_frame(1, body + struct.pack(">hh", 44, 9))
    peer.expect_frame(8, b"")
    peer.send_frame(10, bytes([12]) + text("Sunny track") + bytes([1]) + struct.pack(">iiii", 1, 31, 200, 400))
    peer.expect_end()


# ---- the player lists and the chat log ----

def player_list_body(title, list_id, list_kind, players, options):
    """A player list reply's body: players are (items, id, badge, name, status)."""
    body = text(title) + struct.pack(">ibbh", list_id, 1, list_kind, len(players))
    for items, actor, badge, name, status in players:
        body += struct.pack(">b", len(items)) + b"".join(struct.pack(">h", i) for i in items)
        body += struct.pack(">ih", actor, badge) + text(name) + text(status)
    body += struct.pack(">b", len(options))
    for code, label in options:
        body += struct.pack(">b", code) + text(label)
    return body


def place_list_body(title, list_id, list_kind, places):
    body = text(title) + struct.pack(">ibbh", list_id, 0, list_kind, len(places))
    for icon, name, description in places:
        body += struct.pack(">h", icon) + text(name) + text(description)
    return body + struct.pack(">b", 0)


def scenario_lists(server):
    # A list asked for by the key 7-2-1 is fetched once: the second ask is
    # answered from the cache, so the next frame is the row's default choice
    # (-81 with option -1). Keys of one and three hyphens are not kept. Then
    # 100 private lines of one partner.
    peer = handshake(server)
    peer.expect_frame(-59, struct.pack(">ibb", 7, 2, 1))
    players = [([3, 4], 501, -1, "Ann", "at the well"), ([], 502, 9, "Bo", "")]
    peer.send_frame(-81, text("7-2-1") + player_list_body("Near you", 7, 2, players, [(4, "Wave"), (5, "Trade")]))
    peer.expect_frame(-81, struct.pack(">ibhb", 7, 2, 1, -1))
    place = [(12, "Mill", "an old mill by the river")]
    peer.send_frame(-81, text("7-2") + place_list_body("Places", 8, 3, place))
    peer.send_frame(-81, text("7-2-1-0") + place_list_body("Places", 8, 3, place))
    for i in range(100):
        peer.send_frame(-6, struct.pack(">i", 42) + text("Bo") + text("line %d" % i))
    peer.expect_end()

def gem_board():
    """A board with one possible swap: (1, 2) up joins the 5s of row 0."""
    board = bytearray((c + 2 * r) % 6 for r in range(8) for c in range(8))
    for r, c in ((0, 0), (0, 1), (1, 2)):
        board[r * 8 + c] = 5
    return bytes(board)


# The table games by the number the client asks for their rooms with (61).
GEM_DUEL, DICE_TABLE, MELD_CARDS, SHEDDING_CARDS = 21, 22, 7, 3
TABLE_SEATS = {GEM_DUEL: 2, DICE_TABLE: 5, MELD_CARDS: 4, SHEDDING_CARDS: 4}
TABLE_BYTES = bytes([HALL_ROOM, HALL_TABLE])


def table_round(game, seats):
    """One round of a table game at table 4 of room 10, the client (seat 1
    in the hall, seat 0 at the card tables) against player 40: the deal, and
    each move the client makes with its exact payload and the frames that
    answer it, in order."""
    room = TABLE_BYTES
    if game == GEM_DUEL:
        # The client moves first: its swap, the server's echo, the lines it
        # reports, the result, its pass once the board settles; then the
        # other player's turn and the end.
        players = struct.pack(">ihhhh", OWN_ID, 0, 300, 20, 50) + struct.pack(">ihhhh", 40, 0, 300, 20, 50)
        deal = room + bytes([30]) + struct.pack(">i", OWN_ID) + gem_board() + players
        result = (room + bytes([3, 0, 0, 1, 1, 1, 0, 2, 2, 1, 1, 1]) + text("Nice") +
                  struct.pack(">ibhhhb", OWN_ID, 0, 0, 300, 30, 0) + struct.pack(">ibhhhb", 40, 1, 0, 250, 20, 0))
        moves = [(21, room + bytes([10, 2]), [(21, room + struct.pack(">i", OWN_ID) + bytes([10, 2]))]),
                 (64, room + bytes([0, 1, 2]), [(64, result)]),
                 (49, room, [(49, room + struct.pack(">i", 40)),
                             (51, room + struct.pack(">iiii", OWN_ID, 50, 40, -50))])]
    elif game == DICE_TABLE:
        # A betting turn (the client puts three units on cell 2), the close,
        # the client's move turn (cell 2 to 5), the move, the results.
        stakes = bytes([0, 0, 3, 0, 0, 0])
        closed = room + bytes([10]) + b"".join(stakes if seat == 1 else bytes(6) for seat in range(seats))
        results = room + b"".join(struct.pack(">i", 120 if seat == 1 else 0) for seat in range(seats))
        deal = room + bytes([10])
        moves = [(21, room + stakes, [(21, room + bytes([1]) + stakes), (62, closed), (100, room + bytes([1]))]),
                 (65, room + room + bytes([2, 5]), [(65, room + bytes([1, 2, 5, 3])), (51, results)])]
    elif game == MELD_CARDS:
        # The deal (the client starts), its draw and the drawn card, its
        # discard of the highest free card, the next player's lay-down that
        # ends the round, and the results with the revealed hands.
        deal = room + bytes([30, 0, 4, 8, 13, 17, 21, 30, 40, 51]) + struct.pack(">ii", OWN_ID, 40)
        melds = bytes([5, 9, 1, 0xFF, 24, 28, 32])
        laid = room + struct.pack(">i", 40) + bytes([1, 1]) + struct.pack(">iiii", 0, 0, 0, 0) + melds
        points = struct.pack(">iiii", 0, 0, 0, 0) + struct.pack(">iiii", 12, 0, -1, -1)
        moves = [(63, room, [(63, room + bytes([22]))]),
                 (21, room + bytes([51]), [(21, room + struct.pack(">ii", 40, OWN_ID) + bytes([51, 0])), (65, laid),
                                           (51, room + points + bytes([0, 4, 8, 0xFF, 2]))])]
    else:
        # The deal (the client asks for the shown hands with 53), the
        # client's first play of card 0, the other player's pass opening a
        # new trick, the client's pass, the reveal and the result.
        deal = room + bytes([30, 0, 4, 9, 13, 17, 22, 26, 30, 35, 39, 43, 48, 51]) + struct.pack(">i", OWN_ID)
        moves = [(53, room, []),
                 (21, room + bytes([1, 0]), [(21, room + struct.pack(">i", OWN_ID) + bytes([1, 0]) + struct.pack(">i", 40)),
                                             (49, room + struct.pack(">ii", 40, OWN_ID) + bytes([1]))]),
                 (49, room, [(50, room + struct.pack(">i", 40) + bytes([2, 5, 6])),
                             (51, room + struct.pack(">i", OWN_ID) + bytes([0]) + struct.pack(">ii", 200, 30))])]
    return deal, moves


def send_together(peer, frames):
    """Frames written at once, so that the client reads them in one frame.
    With KAVRA_DOUBLE_JITTER set they come late by a chance amount: the
    tour's frames must not depend on how long the server takes."""
    if os.environ.get("KAVRA_DOUBLE_JITTER"):
        time.sleep(random.random() * 0.3)
    wire = b"".join(peer.encode_frame(command, payload) for command, payload in frames)
    if wire:
        peer.sock.sendall(wire)


def play_table_round(server, game, seats):
    """A round as the scenario tests play it: every move must come as given."""
    peer = handshake(server)
    deal, moves = table_round(game, seats)
    peer.send_frame(20, deal)
    for command, payload, replies in moves:
        peer.expect_frame(command, payload)
        for reply in replies:
            peer.send_frame(*reply)
    peer.expect_end()


def scenario_gem_duel(server):
    play_table_round(server, GEM_DUEL, 2)


def scenario_dice_round(server):
    play_table_round(server, DICE_TABLE, 2)


def scenario_shedding_round(server):
    play_table_round(server, SHEDDING_CARDS, 2)


def scenario_meld_round(server):
    play_table_round(server, MELD_CARDS, 4)


class TourHall:
    """The tour's hall: the client chooses a game in the hall, and the
    double answers as the game server would: the switch to the hall's
    messages, the game's start, its rooms and tables, the seat at a table,
    the deal once the client is ready, the answers to its moves, the tables
    again when it leaves, and the switch back to the world."""

    def __init__(self):
        self.in_hall = False
        self.game = None
        self.moves = {}

    def reply(self, peer, command, payload):
        """True when the frame was the hall's."""
        if command == -1 and payload == bytes([3]):
            self.in_hall = True
            send_together(peer, [(-1, payload)])
        elif not self.in_hall:
            return False
        elif command == -1 and payload == bytes([9]):
            self.in_hall = False
            send_together(peer, [(-1, payload)])
        elif command == 61 and len(payload) == 1 and payload[0] in TABLE_SEATS:
            self.game = payload[0]
            send_together(peer, [(61, payload)])
        elif command == 6 and not payload:
            send_together(peer, [(6, hall_rooms())])
        elif command == 7 and payload == bytes([HALL_ROOM]):
            send_together(peer, [(7, hall_tables())])
        elif command == 8 and payload[:2] == TABLE_BYTES and self.game is not None:
            send_together(peer, [(8, enter_table(TABLE_SEATS[self.game], "Ann"))])
        elif command == 16 and payload == TABLE_BYTES + bytes([1]) and self.game is not None:
            deal, moves = table_round(self.game, TABLE_SEATS[self.game])
            self.moves = {move[0]: move[2] for move in moves}
            send_together(peer, [(16, struct.pack(">i", OWN_ID) + bytes([1])), (20, deal)])
        elif command == 15 and payload == TABLE_BYTES:
            self.moves = {}
        elif command in self.moves and payload[:2] == TABLE_BYTES:
            send_together(peer, self.moves.pop(command))
        else:
            return False
        return True


# ---- the game end to end in the player: log-in, catalogue, world ----

E2E_LOGIN, E2E_PASSWORD, E2E_PLAYER = "ann", "e2e-pw-7", 77
# The client captures its screen 20 frames after each step; the double holds
# still for longer than that.
E2E_HOLD = 3.0
CLIENT_ID = "kavra-game-client"


def player_data(gender=1, extras=()):
    """Reply -4: the player's data, in the order the client reads it. A
    gender of 0 is an account without a character yet; extras are the map
    menu's extra entries (id, caption), each offered."""
    out = struct.pack(">i", E2E_PLAYER)
    out += struct.pack(">bh", 1, 101)                          # one item
    out += struct.pack(">bbbi", gender, 3, 40, 1500)           # gender, level, progress, counter 0
    out += bytes([1, 2, 3, 4, 5]) + struct.pack(">ib", 20, 0)  # stats, counter 2, mode
    out += struct.pack(">b", 1) + text("hat")                  # the item's count and name
    out += struct.pack(">h", 0)                                # first display value
    out += struct.pack(">bb?", 0, 0, False)                    # two notice lists, the auto flag
    out += struct.pack(">bhh", 0, 3, 0)                        # style, level, second display value
    out += struct.pack(">?b", False, len(extras))              # bonus flag, extra entries
    for entry_id, caption in extras:
        out += struct.pack(">h", entry_id) + text(caption) + struct.pack(">hib", 0, 0, 0)
    return out + struct.pack(">iib", 20, 5, 0) + text("Ann")


def expect_login(peer, name=E2E_LOGIN, password=E2E_PASSWORD):
    """The hello, the device's hash, then the login with the test account."""
    expect_hello(peer)
    got, payload, _ = peer.read_frame()
    if got != -52 or len(payload) != 4:
        raise Mismatch("expected the device's hash -52 [int], got %d [%s]" % (got, hexbytes(payload)))
    peer.expect_frame(-2, text(name) + text(password) + text(CLIENT_ID))


def scenario_login_catalogue_feature9(server):
    peer = handshake(server)
    expect_login(peer)
    peer.send_frame(-4, player_data())
    peer.expect_frame(-11, b"")
    peer.expect_frame(-70, struct.pack(">i", E2E_PLAYER))
    peer.send_frame(-11, catalogue_index([(1, 3)]))
    peer.expect_frame(-14, struct.pack(">h", 1))
    for command in CATALOGUE_REQUESTS:
        peer.expect_frame(command, b"")
    peer.send_frame(-14, image_entry(1, 3, GOOD_IMAGE))
    for command in CATALOGUE_REQUESTS:
        peer.send_frame(command, CATALOGUE_TABLES[command]())
    peer.send_frame(-9, text("The catalogue is ready"))
    # Still while the client captures its screen, then into the world: the
    # client asks for its map and enters it.
    time.sleep(E2E_HOLD)
    peer.send_frame(-1, bytes([9]))
    got, payload, _ = peer.read_frame()
    if got != 50 or len(payload) != 6:
        raise Mismatch("expected 50 [map, entry, x, y], got %d [%s]" % (got, hexbytes(payload)))
    peer.send_frame(50, enter_map(3, 0, 240, 160))
    peer.send_frame(-9, text("Welcome to the world"))
    # The end: the server goes away in the middle of a frame.
    time.sleep(E2E_HOLD)
    plain = struct.pack(">bH", -9, 40) + text("cut")[:4]
    peer.send_raw(peer._xor(plain, "out"), "a frame cut short")
    peer.close()


def scenario_player_drop400(server):
    drop_after(server, 400, logged_in=True)


def scenario_player_drop600(server):
    drop_after(server, 600, logged_in=True)


# The scenarios in which the game logs in by itself, and how long the client
# may run after the scenario: they run a fixed number of frames after the end.
CLIENT_EXIT_WAIT = {"login_catalogue_feature9": 90.0, "player_drop400": 90.0, "player_drop600": 90.0,
                    "tour": 180.0}


# The tour's account, typed into the login form: new, without a character.
# The form takes letters and digits only.
TOUR_LOGIN, TOUR_PASSWORD = "ann", "tour2go"


def created_look(payload):
    """A character creation (-35): gender 1 or 2, a count, that many item
    ids; None when the payload is not one."""
    if len(payload) < 2 or payload[0] not in (1, 2):
        return None
    count = payload[1]
    if count > 127 or len(payload) != 2 + 2 * count:
        return None
    return payload[0], list(struct.unpack(">%dh" % count, payload[2:]))


def tour_account_reply(peer, tour, command, payload):
    """The tour's new account: its character is created once (-35 answered
    true; a second creation or a malformed look false). True when the frame
    was one of these."""
    if command != -35:
        return False
    look = created_look(payload)
    accepted = look is not None and "look" not in tour
    if accepted:
        tour["look"] = look
        log("%s    character created: gender %d, items %s" % (peer.name, look[0], look[1]))
    peer.send_frame(-35, struct.pack(">?", accepted))
    return True


def scenario_tour(server):
    # The tour of every screen: the tour's account, typed into the login
    # form, logs in; it has no character yet, so after the catalogue the
    # client creates one (-35) and is then taken into the world. Then the
    # client walks its screens and the double answers what it asks
    # (catalogue entries, map entries) until it leaves. The client's frames
    # set the pace: nothing comes unasked.
    peer = handshake(server)
    expect_login(peer, TOUR_LOGIN, TOUR_PASSWORD)
    peer.send_frame(-4, player_data(gender=0, extras=TOUR_EXTRAS))
    hub = TourHub()
    hall = TourHall()
    world = TourMap()
    tour = {}
    while True:
        try:
            command, payload, _ = peer.read_frame(wait=120)
        except Mismatch as e:
            if "the client closed after ," in str(e):
                log("%s <- client left" % peer.name)
                return
            raise
        if hub.reply(peer, command, payload) or hall.reply(peer, command, payload) or world.reply(peer, command, payload):
            continue
        if not tour_account_reply(peer, tour, command, payload) and \
                not tour_feature_reply(peer, tour, command, payload) and \
                not tour_menu_reply(peer, command, payload):
            play_reply(peer, command, payload, welcome=False, into_world="look" in tour)


# ---- the tour's map menu: the town crier's choices and the news ----

# The map menu's extra entries: the crier asks what the player wants, the
# news is a notice, the lottery asks whether to buy a ticket.
TOUR_CRIER, TOUR_NEWS, TOUR_LOTTERY = 1, 2, 3
TOUR_EXTRAS = ((TOUR_CRIER, "Town crier"), (TOUR_NEWS, "News"), (TOUR_LOTTERY, "Lottery"))
# The crier's choices (menu 7 of kind 2); the first is the list of the
# players near the well.
TOUR_CHOICES = (7, 2, ("Who is near?", "Not now"))
TOUR_NEAR = [([], 501, -1, "Ann", "at the well"), ([], 502, -1, "Bo", ""), ([], 503, -1, "Cy", "")]
# Its markup: a rule in a colour, a bold run, a picture (one the notice
# does not send: left out) ending the rule's segment, a centred run
# (\u00a6 rule, \u00a7 bold, \u00a4 picture, \u00a8 alignment, \u00b6 the
# run's end).
TOUR_NOTICE = ("3c8a3c\u00a6\u00a7Harvest festival\u00b6\nBring your best crops!.\u00a41,17,0\u00a4\u00a8"
               "2Prizes for everyone\u00b6\nSee you there.")


def tour_menu_reply(peer, command, payload):
    """The map menu's extra entries (-83: entry id, the selected player) and
    the crier's choices (-59: menu id, kind, choice), answered as the game
    server does: a choice window with the crier's question, the list of the
    players near, a notice, or a question. True when the frame was one of them."""
    menu, kind, captions = TOUR_CHOICES
    if command == -83 and len(payload) == 6:
        entry = struct.unpack(">h", payload[:2])[0]
        if entry == TOUR_CRIER:
            body = struct.pack(">ibb", menu, kind, len(captions)) + b"".join(text(c) for c in captions)
            body += struct.pack(">%dh" % len(captions), *([0] * len(captions)))
            body += text("Crier") + text("Hear ye! The market opens at dawn. What would you know?")
            peer.send_frame(-59, body + bytes([0] * len(captions)))
        elif entry == TOUR_NEWS:
            peer.send_frame(-58, bytes([0]) + text("News") + text(TOUR_NOTICE) + bytes([5]))
        elif entry == TOUR_LOTTERY:
            # A question (result 0): confirming would send -90 back.
            peer.send_frame(-90, bytes([0]) + text("Buy a lottery ticket for 10 coins?"))
        else:
            return False
    elif command == -59 and payload == struct.pack(">ibb", menu, kind, 0):
        key = "%d-%d-0" % (menu, kind)
        peer.send_frame(-81, text(key) + player_list_body("Near you", menu, kind, TOUR_NEAR, [(4, "Wave")]))
    else:
        return False
    return True


# ---- the tour's wheel, race and fishing ----

# The pond the tour fishes at ("maps/map41" of the game's data): the player
# stands on the fishing spot of column 5, row 3, the water to its right.
TOUR_POND_MAP = 40
TOUR_POND_SPOT = (5 * 24 + 12, 3 * 24 + 12)
TOUR_RACERS = (("Ace", 80), ("Bolt", 74), ("Comet", 91), ("Dash", 66), ("Echo", 85), ("Flash", 70))
TOUR_RACE_IDS = (21, 22, 23, 24, 25, 26)
TOUR_CATCH = 51  # the catalogue id of the fish
TOUR_COLOURS = ((0xE0, 0x50, 0x40), (0x40, 0xB0, 0x50), (0x40, 0x70, 0xE0), (0xE0, 0xC0, 0x30),
                (0xB0, 0x50, 0xD0), (0x40, 0xC0, 0xC0))


def tour_pictures():
    """The images the tour's client asks for by id (-80): each racer's strip
    of five 16 x 12 frames and its 20-pixel icon, and the fish."""
    pictures = {}
    for i, (r, g, b) in enumerate(TOUR_COLOURS):
        pictures[31 + i] = png(16, 60, [r, g, b, 0xFF], [r // 3, g // 3, b // 3, 0xFF])
        pictures[71 + i] = png(20, 20, [r, g, b, 0xFF], [0xFF, 0xFF, 0xFF, 0xFF])
    pictures[TOUR_CATCH] = png(24, 12, [0x90, 0xC8, 0xE8, 0xFF], [0x20, 0x40, 0x60, 0xFF])
    return pictures


TOUR_PICTURES = tour_pictures()


def tour_race_paths():
    """Command 1 of a race that starts: six racers whose first segment is
    behind them when it opens (5 s in: 20 ticks) and whose second ends 20 to
    45 ticks later, the third racer first, all before the race map's end
    (11 tiles of 12 pixels: a racer past it stops for good)."""
    body = bytes([1, 0])
    for i, rid in enumerate(TOUR_RACE_IDS):
        last = 20 + 5 * ((i + 4) % 6)
        body += struct.pack(">bhb", rid, 31 + i, 2) + struct.pack(">hhhh", 20, 1, last, 2)
    return body + struct.pack(">hh", 5, 12)


def tour_feature_reply(peer, tour, command, payload):
    """The tour's wheel spin, race and fishing session, answered as the game
    server answers them; True when the frame was one of them. tour holds what
    the session has done so far."""
    player = struct.pack(">i", E2E_PLAYER)
    if command == -64 and len(payload) == 4:
        # A spin of the wheel: coins, experience and the second currency.
        peer.send_frame(-64, wheel_answer([(2, 100), (3, 50), (4, 5)]))
    elif command == -1 and payload in (bytes([12]), bytes([9])):
        # Into the race (feature 12), or back to the world from it.
        peer.send_frame(-1, payload)
    elif command == 1 and payload == b"":
        # The race's state: the betting phase, 37 s to the start.
        body = bytes([0])
        for i, rid in enumerate(TOUR_RACE_IDS):
            body += struct.pack(">bbhh", rid, i + 1, 31 + i, 71 + i)
        peer.send_frame(1, body + struct.pack(">h", 37))
    elif command == 2 and len(payload) == 1 and payload[0] in TOUR_RACE_IDS:
        index = TOUR_RACE_IDS.index(payload[0])
        name, form = TOUR_RACERS[index]
        peer.send_frame(2, struct.pack(">h", 71 + index) + text(name) + struct.pack(">hbbb", form, index + 1, index % 3, 2 - index % 3))
    elif command == 5 and len(payload) == 5 and payload[0] in TOUR_RACE_IDS:
        # The bet is taken; the race starts and its result follows: the
        # racer bet on came second and pays twice the stake.
        rid, amount = struct.unpack(">bi", payload)
        peer.send_frame(5, payload)
        peer.send_frame(1, tour_race_paths())
        peer.send_frame(10, bytes([rid]) + text("Sunny track") + bytes([0]) + struct.pack(">iiii", 2, 31, amount, 2 * amount))
    elif command == -80 and len(payload) == 2 and struct.unpack(">h", payload)[0] in TOUR_PICTURES:
        image_id = struct.unpack(">h", payload)[0]
        picture = TOUR_PICTURES[image_id]
        peer.send_frame(-80, struct.pack(">hh", image_id, len(picture)) + picture)
    elif command == 50 and len(payload) == 6 and payload[0] == TOUR_POND_MAP:
        peer.send_frame(50, enter_map(TOUR_POND_MAP, 0, *TOUR_POND_SPOT))
    elif command == 86 and payload == b"":
        tour["fishing"] = True
        peer.send_frame(86, bytes([1]))
    elif command == 82 and payload == b"":
        tour["cast"] = True
        peer.send_frame(82, player)
    elif command == 54 and tour.get("cast"):
        # The fish bites when the player stands still by a settled line (the
        # tour reports its position then): four keys, 2.5 s each.
        tour["cast"] = False
        keys = [png(16, 16, colour) for colour in ([0xF0, 0xC0, 0x20, 0xFF], [0x30, 0xB0, 0x40, 0xFF],
                                                   [0xE0, 0x40, 0x30, 0xFF], [0x30, 0x70, 0xE0, 0xFF])]
        body = player + struct.pack(">hhb", TOUR_CATCH, 2500, len(keys))
        for key in keys:
            body += struct.pack(">h", len(key)) + key
        peer.send_frame(91, body)
    elif command == 84 and len(payload) >= 2 and tour.get("fishing"):
        peer.send_frame(84, player + struct.pack(">h", TOUR_CATCH))
    elif command == 85 and payload == b"" and tour.get("fishing"):
        # Stopped: the session ends, and the day's record follows.
        tour["fishing"] = False
        peer.send_frame(85, player)
        peer.send_frame(88, player + struct.pack(">bbih", 1, 5, 120, TOUR_CATCH))
    else:
        return False
    return True


# ---- the tour's hub: the feature, its catalogue, two hubs and their plots ----

TOUR_NEIGHBOUR, TOUR_NEIGHBOUR_NAME = 78, "Bo"
# The crop of the tour's hub: key 7, ten minutes to grow, five more until it
# spoils, 40 gold; its eight stage frames are hub images 1 to 8.
TOUR_CROP, TOUR_CROP_FRAMES = 7, tuple(range(1, 9))
# A plot on the wire: kind (-1 empty), then for a crop its seconds since
# planting, growth percent, mark and its three flags (needs tending, the two
# care needs). The local player's hub: an empty plot to plant, one that
# needs tending, growing ones, a ripe one and a spoiled one.
TOUR_OWN_PLOTS = [(-1,), (TOUR_CROP, 150, 60, 0, True, False, False), (TOUR_CROP, 250, 70, 0, False, False, False),
                  (TOUR_CROP, 370, 80, 0, False, True, False), (-1,), (TOUR_CROP, 700, 100, 0, False, False, False),
                  (TOUR_CROP, 1000, 90, 0, False, False, False)]
TOUR_NEIGHBOUR_PLOTS = [(TOUR_CROP, 130 + 60 * i, 50 + 4 * i, 0, i % 4 == 0, False, False) for i in range(10)]
# What tending and a harvest give back.
TOUR_TENDED_GROWTH, TOUR_HARVEST = 95, 4
SMALL_DISPLAY_PIXELS = 307200
ART_MANIFEST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "game")
# The client's command (its display decides the size of the art it draws).
CLIENT_COMMAND = []


def client_image_scale():
    """The game's art scale for the client's display: 2 above 640 x 480
    pixels, as the game picks it, from the client's --platform-config."""
    for i, arg in enumerate(CLIENT_COMMAND[:-1]):
        if arg == "--platform-config":
            try:
                with open(CLIENT_COMMAND[i + 1]) as config:
                    sizes = dict((key.strip(), value.strip()) for key, value in
                                 (line.split("=", 1) for line in config if "=" in line))
                width, height = int(sizes["screen_width"]), int(sizes["screen_height"])
                return 2 if width * height > SMALL_DISPLAY_PIXELS else 1
            except (OSError, KeyError, ValueError):
                return 1
    return 1


def placeholder_art(name, scale):
    """The game's placeholder image of that name at that scale, drawn as its
    data folder's build draws it from the art manifest."""
    import json
    import runpy
    import tempfile
    drawing = runpy.run_path(os.path.join(ART_MANIFEST, "generate.py"))
    with open(os.path.join(ART_MANIFEST, "manifest.json")) as f:
        manifest = json.load(f)
    entry = next(e for e in manifest["hubImages"] if e["name"] == name)
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, name + ".png")
        drawing["placeholder_image"](path, name, entry["width"] * scale, entry["height"] * scale,
                                     entry.get("frame", 0) * scale)
        with open(path, "rb") as f:
            return f.read()


def tour_hub_tables():
    """Reply 56: the crop, no texts, creatures, supplies, second items or jobs."""
    crop = struct.pack(">hb", 1, TOUR_CROP) + text("Corn") + struct.pack(">bb5h", 1, 2, 10, 5, 40, 12, 0)
    crop += struct.pack(">8h", *TOUR_CROP_FRAMES)
    return crop + struct.pack(">h", 0) + struct.pack(">h", 2) + struct.pack(">hbbbhb", 0, 0, 0, 0, 0, 0)


def tour_hub_data():
    """Reply 60: three seeds of the crop, 5000 gold, nothing else held."""
    out = struct.pack(">bbh", 1, TOUR_CROP, 3) + struct.pack(">b", 0) + struct.pack(">ibb", 5000, 6, 7)
    out += struct.pack(">bb", 0, 0) + struct.pack(">bi?hb", 0, 0, False, 6, 7)
    return out + struct.pack(">bb", 0, 0)


def tour_contacts():
    """The contact list: the neighbour, and one option (the visit is the
    list's own command when it is opened from the hub)."""
    body = text("Friends") + struct.pack(">ibbh", 1, 1, 0, 1)
    body += struct.pack(">bihhh", 0, TOUR_NEIGHBOUR, -1, -1, -1) + text(TOUR_NEIGHBOUR_NAME) + text("in the hub")
    return body + struct.pack(">b", 1) + struct.pack(">b", 1) + text("Chat")


def tour_plot(plot):
    if plot[0] == -1:
        return struct.pack(">b", -1)
    return struct.pack(">bhbb???", *plot)


def tour_hub_layout(owner, plots):
    """Reply 61: the owner's plots (all of the second class), no creatures,
    no extra pens, no machine job."""
    out = struct.pack(">ib", owner, len(plots)) + b"".join(tour_plot(p) for p in plots)
    out += struct.pack(">bbb", 0, 0, 0) + struct.pack(">7h", 1, 2, 3, 4, 0, 5, 0)
    return out + bytes([2] * len(plots)) + struct.pack(">hh", 0, 0)


class TourHub:
    """The hub of the tour: the world map's hub place switches to the hub
    feature (10); the hub's catalogue and data are served, its map request
    puts the player in the yard (the world map), each hub asked for is sent
    and the contact list holds the neighbour. Planting, tending and a harvest
    are answered as a server would; leaving (-1 [8]) goes back to the world."""

    def __init__(self):
        self.active = False
        self.plots = {OWN_ID: list(TOUR_OWN_PLOTS), TOUR_NEIGHBOUR: list(TOUR_NEIGHBOUR_PLOTS)}
        self.art = None

    def reply(self, peer, command, payload):
        """True when the frame was the hub's and has been answered."""
        if command == -1 and len(payload) == 1:
            if payload[0] == 10:
                self.active = True
                peer.send_frame(-1, bytes([10]))
                return True
            if self.active and payload[0] == 8:
                self.active = False
                peer.send_frame(-1, bytes([9]))
                return True
            return False
        if not self.active:
            return False
        if command == 51 and not payload:
            peer.send_frame(51, struct.pack(">bii", 0, HUB_FRAMES_VERSION, HUB_TABLES_VERSION))
        elif command == 55 and not payload:
            peer.send_frame(55, struct.pack(">h", 0))
        elif command == 56 and not payload:
            peer.send_frame(56, tour_hub_tables())
        elif command == 60 and not payload:
            peer.send_frame(60, tour_hub_data())
        elif command == 50 and len(payload) == 6:
            peer.send_frame(50, enter_map(PLAY_MAP, 0, *PLAY_ENTRY_POINT))
        elif command == -18 and not payload:
            peer.send_frame(-81, text("players") + tour_contacts())
        elif command == 61 and len(payload) == 4:
            owner = struct.unpack(">i", payload)[0]
            peer.send_frame(61, tour_hub_layout(owner, self.plots.get(owner, [])))
        elif command == 82 and len(payload) == 2:
            image_id = struct.unpack(">h", payload)[0]
            if self.art is None:
                self.art = placeholder_art("hubcrop", client_image_scale())
            peer.send_frame(82, struct.pack(">hH", image_id, len(self.art)) + self.art)
        elif command == 64 and len(payload) == 6:
            owner, index, kind = struct.unpack(">ibb", payload)
            self.set_plot(owner, index, (kind, 0, 100, 0, False, False, False))
            peer.send_frame(64, payload)
        elif command == 65 and len(payload) == 7:
            # Tending (item 100): the plot's new state.
            owner, index, item = struct.unpack(">ibh", payload)
            plot = self.plot(owner, index)
            if item == 100 and plot and plot[0] != -1:
                tended = (plot[0], plot[1], TOUR_TENDED_GROWTH, plot[3], False, plot[5], plot[6])
                self.set_plot(owner, index, tended)
                peer.send_frame(78, struct.pack(">b", index) + tour_plot(tended))
        elif command == 66 and len(payload) == 5:
            owner, index = struct.unpack(">ib", payload)
            peer.send_frame(66, struct.pack(">bh", index, TOUR_HARVEST))
        else:
            return False
        return True

    def plot(self, owner, index):
        plots = self.plots.get(owner, [])
        return plots[index] if 0 <= index < len(plots) else None

    def set_plot(self, owner, index, plot):
        if self.plot(owner, index) is not None:
            self.plots[owner][index] = plot


# ---- the tour's map: chat, the neighbour's card and the gift shop ----

# Where the neighbour steps in: one tile right of the player's entry point.
TOUR_NEIGHBOUR_AT = (PLAY_ENTRY_POINT[0] + 24, PLAY_ENTRY_POINT[1])
TOUR_NEIGHBOUR_LINE = "Hi Ann! Over here."
# The gift shop's stock (catalogue ids of the double's catalogue), the gift
# bought (the crate, 5 coins) and the player's amounts after paying for it.
TOUR_GIFT_SHOP, TOUR_GIFT_STOCK, TOUR_GIFT = "Gifts", (3, 0), 3
TOUR_AMOUNTS_AFTER_GIFT = (1495, 20, 5)


def tour_neighbour_entry():
    """Reply 51: the neighbour enters the map beside the player (no items,
    standing, in full health)."""
    return (struct.pack(">i", TOUR_NEIGHBOUR) + text(TOUR_NEIGHBOUR_NAME) + struct.pack(">b", 0) +
            struct.pack(">hhbbhh", TOUR_NEIGHBOUR_AT[0], TOUR_NEIGHBOUR_AT[1], 0, 0, 0, 0))


def tour_neighbour_card():
    """Reply -22: the neighbour's level, progress and stats, its companion
    (Rex, no items), the companion's icon and values, the card's button and
    its value; no level of the player's own."""
    out = struct.pack(">ibb", TOUR_NEIGHBOUR, 12, 50) + bytes([100, 0, 50, 100, 0])
    out += struct.pack(">i", TOUR_NEIGHBOUR + 1000) + text("Rex") + struct.pack(">b", 0)
    return out + text("Rex") + struct.pack(">hbb", 1, 80, 20) + text("Visit") + struct.pack(">h", -1)


class TourMap:
    """The map after login: a line said in chat (55) brings the neighbour
    onto the map (51, then its place: 54), the line comes back to everyone on the map and the
    neighbour answers (55); the neighbour's card (-22) and the gift shop
    for another player (-49 [26]) are served; a gift bought for the
    neighbour (58) is paid for and handed over (58 with the new amounts);
    then the neighbour walks off (53)."""

    def __init__(self):
        self.neighbour_here = False

    def reply(self, peer, command, payload):
        """True when the frame was the map's and has been answered."""
        if command == 55 and len(payload) >= 2:
            said = payload[2:]
            if not self.neighbour_here:
                self.neighbour_here = True
                peer.send_frame(51, tour_neighbour_entry())
                # An arrival stands on the player until its first move
                # places it: facing the player (left).
                peer.send_frame(54, struct.pack(">ihhb", TOUR_NEIGHBOUR, TOUR_NEIGHBOUR_AT[0], TOUR_NEIGHBOUR_AT[1], 2))
            peer.send_frame(55, struct.pack(">i", E2E_PLAYER) + text(said.decode("utf-8", "replace")))
            peer.send_frame(55, struct.pack(">i", TOUR_NEIGHBOUR) + text(TOUR_NEIGHBOUR_LINE))
        elif command == -22 and payload == struct.pack(">i", TOUR_NEIGHBOUR) and self.neighbour_here:
            peer.send_frame(-22, tour_neighbour_card())
        elif command == -49 and payload == bytes([26]) and self.neighbour_here:
            stock = b"".join(struct.pack(">h", item) for item in TOUR_GIFT_STOCK)
            peer.send_frame(-49, struct.pack(">b", 26) + text(TOUR_GIFT_SHOP) + struct.pack(">h", len(TOUR_GIFT_STOCK)) + stock)
        elif command == 58 and len(payload) == 7 and self.neighbour_here:
            target, item, option = struct.unpack(">ihb", payload)
            if target != TOUR_NEIGHBOUR or item not in TOUR_GIFT_STOCK:
                # Refused: the text only.
                peer.send_frame(58, struct.pack(">iih", E2E_PLAYER, target, -1) + text("That cannot be given.") +
                                struct.pack(">ibiii", 0, 0, 0, 0, 0))
                return True
            peer.send_frame(58, struct.pack(">iihib", E2E_PLAYER, target, item, 0, option) +
                            struct.pack(">iii", *TOUR_AMOUNTS_AFTER_GIFT))
        else:
            return False
        return True


# ---- notices, the number picker and the departure ----

def scenario_views(server):
    # A notice with markup that does not parse (a picture it did not send)
    # and confirm code 5: the client shows it and its confirm key answers
    # -58 [05]; then the number picker's middle number (10) and the
    # departure's leave request.
    peer = handshake(server)
    notice = "Harvest \u00a499,17,0\u00a4 festival"
    peer.send_frame(-58, bytes([0]) + text("News") + text(notice) + bytes([5]))
    peer.expect_frame(-58, bytes([5]))
    peer.expect_frame(-102, struct.pack(">i", 10))
    peer.expect_frame(-1, bytes([8]))
# Scenarios that put more into the client's environment.
SCENARIO_ENV = {
    "login": login_env,
    "play": login_env,
    "tour": login_env,
}

def scenario_payment(server):
    # The top-up list with one request entry and one unmarked entry (left
    # out): the client runs the selected entry on a tap (-76 with the text
    # after the marker). Then a world map of one place in cells (4, 2): a tap
    # on its pin asks for the place with the reply's choice and its code.
    peer = handshake(server)
    entries = (text("By text") + text("#request#sms-3") + text("") + text("c1") +
               text("Other") + text("plain") + text("") + text("c2"))
    peer.send_frame(-23, entries)
    peer.expect_frame(-76, text("sms-3"))
    tiles = bytes(8 * 6)
    place = bytes([6]) + struct.pack(">h", 901) + text("Mill") + bytes([4, 2])
    peer.send_frame(-92, bytes([2]) + struct.pack(">i", 0) + struct.pack(">i", len(tiles)) + bytes([8]) + tiles +
                    bytes([1]) + place)
    # The world map has the catalogue fetch its picture 839.
    peer.expect_frame(-80, struct.pack(">h", 839))
    peer.expect_frame(-93, bytes([2, 6]))
    peer.expect_end()


def scenario_room_edit(server):
    # The player's room: a tile set of four 24-pixel frames (frame 3 the
    # door) with wall threshold 10, then a 4 x 3 room: a wall row, a floor
    # row and a bottom row with doors in columns 1 and 2, and one item
    # without a position, which the client puts on the first free tile and
    # reports (-71). The owner paints a floor tile and asks the price (-46);
    # the double refuses (status 2) and the client puts the tiles back. The
    # owner moves the item one tile right (-71), then takes it back (-66);
    # the double's -66 removes it. Then the item lists, the offer lists, a
    # text and the form for the server, and the way out.
    peer = handshake(server)
    frames = png(24, 96, [40, 90, 160, 255])
    peer.send_frame(-73, struct.pack(">h", 10) + struct.pack(">i", len(frames)) + frames)
    tiles = bytes([12, 12, 12, 12, 1, 1, 1, 1, 1, 3, 3, 1])
    item = struct.pack(">h", 9) + bytes([0, 0, 0])
    peer.send_frame(-65, bytes([1]) + struct.pack(">i", 5) + struct.pack(">h", len(tiles)) + tiles + bytes([4]) +
                    struct.pack(">h", 1) + item + bytes([0, 0, 0, 0]))
    peer.expect_frame(-71, struct.pack(">h", 9) + bytes([0, 0, 0, 1, 0]))
    peer.expect_frame(-43, b"")
    offers = b"".join(text("floor %d" % i) + struct.pack(">ii", 5, 5) for i in range(12))
    peer.send_frame(-43, struct.pack(">h", 12) + offers)
    peer.expect_frame(-46, struct.pack(">hh", 0, 12) + bytes([12, 12, 12, 12, 1, 2, 1, 1, 1, 1, 1, 1]) +
                      struct.pack(">h", 0))
    peer.send_frame(-46, struct.pack(">h", 2) + text("too dear"))
    peer.expect_frame(-71, struct.pack(">h", 9) + bytes([0, 1, 1, 1, 0]))
    peer.expect_frame(-66, struct.pack(">h", 9) + bytes([1, 1, 0]))
    peer.send_frame(-66, struct.pack(">h", 9) + bytes([1, 1]))
    # The owner's two item lists (two on the shelf, none in the room), then
    # the first shelf row moves into the room.
    peer.expect_frame(-87, b"")
    row = lambda item_id, name: struct.pack(">h", item_id) + bytes([1]) + text(name)
    peer.send_frame(-87, struct.pack(">h", 2) + row(4, "lamp") + row(5, "rug") + struct.pack(">i", 7) + bytes([1]) +
                    struct.pack(">h", 0))
    peer.send_frame(-89, bytes([1]) + text("moved"))
    # Two offer lists: kind 0 without prices, kind 3 with them; the client
    # takes the priced offer.
    peer.send_frame(-107, bytes([0]) + text("Gifts") + struct.pack(">h", 1) + struct.pack(">hhh", 2, 1, 3) +
                    text("a rose") + text("") + text("take it?"))
    peer.send_frame(-107, bytes([3]) + text("Shop") + struct.pack(">h", 1) + struct.pack(">h", 6) + text("a vase") +
                    text("blue") + struct.pack(">hhi", 4, 8, 1200) + text("buy it?"))
    peer.expect_frame(-107, bytes([3]) + struct.pack(">h", 6))
    # The server asks for a text; then the three-field form; then the
    # player leaves by the room's door.
    peer.send_frame(-88, b"")
    peer.expect_frame(-88, bytes([0]) + text("hi"))
    peer.expect_frame(-88, bytes([1]) + text("a") + text("b"))
    peer.expect_frame(50, bytes([21, 0]) + struct.pack(">hh", 0, 0))
    peer.expect_end()


# ---- the map screen's replies: one part per client fixture, each on its own
# connection, in the order of the fixtures' names ----

def map_entry_shops_and_sequence(server):
    # A question of four answers is not shown; the next one of two is, and
    # the client answers it. A shop for another player of the kinds 5, 20,
    # 52 and 99: the client buys the kind-5 entry for player 9 with the first
    # price (58). Then the scene with the client as the first participant:
    # the clothes it asks for, then its two requests 59 (101 after the host's
    # last line, 102 at the end).
    peer = handshake(server)
    four = b"".join(text(t) for t in ("a", "b", "c", "d"))
    peer.send_frame(-77, struct.pack(">ib", 7, 1) + text("q1") + bytes([4]) + four)
    peer.send_frame(-77, struct.pack(">ib", 8, 2) + text("q2") + bytes([2]) + text("yes") + text("no"))
    peer.expect_frame(-77, struct.pack(">ibb", 8, 2, 0))
    items = b"".join(struct.pack(">h", i) + text("%d coins" % (10 * i)) for i in (1, 2, 3, 4))
    peer.send_frame(-78, struct.pack(">bib", 0, 3, 26) + text("Gifts") + struct.pack(">h", 4) + items)
    peer.expect_frame(58, struct.pack(">ihb", 9, 1, 1))
    peer.send_frame(93, struct.pack(">ii", 5, 9))
    # The participants' clothes of the scene come from the catalogue's cache.
    for item in (2477, 2478, 2475, 2476):
        peer.expect_frame(-97, struct.pack(">h", item))
    peer.expect_frame(59, struct.pack(">ih", 9, 101))
    peer.expect_frame(59, struct.pack(">ih", 9, 102))
    peer.expect_end()


MAP_SELF, MAP_OTHER, MAP_CHARACTER = 5, 6, 40
COMPANION_ITEM, UNKNOWN_ITEM = 3, 999


def map_reply(map_id, players, characters, at=(0, 0)):
    """Reply 50 at the position at: the players (id, name, x, y), then the
    map's characters (type, look, id, x, y); no points, no areas."""
    body = struct.pack(">bbhhb", map_id, 0, at[0], at[1], len(players))
    for player_id, name, x, y in players:
        body += struct.pack(">i", player_id) + text(name) + bytes([0]) + struct.pack(">hhb", x, y, 0)
    body += bytes([2] * len(players)) + bytes([0] * len(players)) + b"".join(struct.pack(">h", 0) for _ in players)
    body += bytes([len(characters)])
    for kind, look, character_id, x, y in characters:
        body += struct.pack(">bhihh", kind, look, character_id, x, y)
    return body + bytes([0]) + struct.pack(">h", 0)


def map_entry_actor_rows(server):
    # Map 3 (loaded anew): the local player is listed once and first, then
    # the other player and the map's character. The same map asked for
    # again is refreshed in place; map 14 is loaded anew each time. A -48
    # of a companion item calls the companion (-70 follows) and the same
    # item sends it away; an item the catalogue does not know is a plain
    # item and ends the waiting. Each reply places the local player at its
    # position; the client reports it one pixel lower.
    peer = handshake(server)
    players = [(MAP_OTHER, "Ann", 60, 70), (MAP_SELF, "Me", 100, 80)]
    characters = [(3, 2, MAP_CHARACTER, 90, 60)]
    peer.send_frame(50, map_reply(3, players, characters, at=(120, 96)))
    peer.expect_frame(54, struct.pack(">hhb", 120, 97, 2))
    peer.expect_frame(50, bytes([3, 0xFF, 0, 0, 0, 0]))
    peer.send_frame(50, map_reply(3, [(MAP_OTHER, "Ann", 61, 70), (MAP_SELF, "Me", 100, 80)], characters,
                                  at=(130, 90)))
    peer.expect_frame(54, struct.pack(">hhb", 130, 91, 2))
    for y in (3, 4):
        peer.expect_frame(50, bytes([14, 0xFF, 0, 0, 0, 0]))
        peer.send_frame(50, map_reply(14, [(MAP_OTHER, "Ann", 60 + y, 70)], [], at=(40, 50 + y)))
        peer.expect_frame(54, struct.pack(">hhb", 40, 51 + y, 2))
    peer.send_frame(-48, struct.pack(">ih", MAP_SELF, COMPANION_ITEM))
    peer.expect_frame(-70, struct.pack(">i", MAP_SELF))
    peer.send_frame(-48, struct.pack(">ih", MAP_SELF, COMPANION_ITEM))
    peer.expect_frame(54, struct.pack(">hhb", 40, 55, 2))
    peer.send_frame(-48, struct.pack(">ih", MAP_SELF, UNKNOWN_ITEM))
    peer.expect_end()


MAP_ENTRY_PARTS = [map_entry_actor_rows, map_entry_shops_and_sequence]


def scenario_map_entry(server):
    for part in MAP_ENTRY_PARTS:
        part(server)


ROOM_WIDTH, ROOM_HEIGHT = 8, 6


def room_tile_set(side):
    """Four frames stacked: two floors, a wall and the door frame."""
    shades = [(150, 110, 70), (190, 150, 95), (90, 90, 120), (50, 40, 30)]
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    rows = b""
    for y in range(4 * side):
        r, g, b = shades[y // side]
        edge = y % side == 0
        rows += b"\x00" + b"".join(bytes([r // 2, g // 2, b // 2, 255]) if edge or x == 0 else bytes([r, g, b, 255])
                                    for x in range(side))
    header = struct.pack(">IIBBBBB", side, 4 * side, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) +
            chunk(b"IEND", b""))


def scenario_player_room(server):
    # The room in the player: after the hello the owner asks for the own
    # room; a tile set for scale 2 (wall threshold 2) and an 8 x 6 room of
    # the owner: a wall row, floor in two shades and two doors in the
    # bottom row. The owner asks for the floor
    # offers, paints one tile with a tap and asks its price (-46 flag 0);
    # the double asks to confirm (status 0), the owner confirms (flag 1)
    # and the double keeps it (status 1).
    peer = handshake(server)
    expect_hello(peer)
    peer.expect_frame(-65, struct.pack(">i", 0))
    frames = room_tile_set(48)
    peer.send_frame(-73, struct.pack(">h", 2) + struct.pack(">i", len(frames)) + frames)
    tiles = [2] * ROOM_WIDTH + [(x + y) % 2 for y in range(1, ROOM_HEIGHT) for x in range(ROOM_WIDTH)]
    bottom = (ROOM_HEIGHT - 1) * ROOM_WIDTH
    tiles[bottom + 3] = tiles[bottom + 4] = 3
    peer.send_frame(-65, bytes([1]) + struct.pack(">i", 0) + struct.pack(">h", len(tiles)) + bytes(tiles) +
                    bytes([ROOM_WIDTH]) + struct.pack(">h", 0) + bytes([0, 0, 0, 0]))
    peer.expect_frame(-43, b"")
    offers = b"".join(text("floor %d" % i) + struct.pack(">ii", 5, 60 * (i + 1)) for i in range(4))
    peer.send_frame(-43, struct.pack(">h", 4) + offers)
    # The doors carry the tile above them; the tap paints (2, 4) with 1.
    for door in (3, 4):
        tiles[bottom + door] = tiles[bottom + door - ROOM_WIDTH]
    tiles[4 * ROOM_WIDTH + 2] = 1
    body = struct.pack(">h", len(tiles)) + bytes(tiles) + struct.pack(">h", 0)
    peer.expect_frame(-46, struct.pack(">h", 0) + body)
    peer.send_frame(-46, struct.pack(">h", 0) + text("The new floor costs 5. Lay it?"))
    peer.expect_frame(-46, struct.pack(">h", 1) + body)
    peer.send_frame(-46, struct.pack(">h", 1) + text("The new floor is laid."))
    peer.expect_end()


# ---- the map screen's tile actions

def scenario_tile_actions(server):
    # One frame per tile action: the portal at code -3 (index 122), travel
    # code 5 (the position, then 50 with the saved travel position), code 89
    # on map 108, the seat at code 112 (the position on the tile, then state
    # 14) and nothing for it when seated; the position report silent in
    # game state 8 and during the two-participant scene, then heard once;
    # a password change with two empty fields sends nothing.
    peer = handshake(server)
    peer.expect_frame(-95, struct.pack(">i", 122))
    peer.expect_frame(54, struct.pack(">hhb", 0x0102, 0x0304, 2))
    peer.expect_frame(50, bytes([5, 0xFF]) + struct.pack(">hh", 7, 8))
    peer.expect_frame(-61, struct.pack(">i", 1))
    seat = struct.pack(">hhb", 38, 29, 2)
    peer.expect_frame(54, seat)
    peer.expect_frame(57, bytes([14]))
    peer.expect_frame(54, seat)
    peer.expect_end()





SCENARIOS = {
    "tile_actions": scenario_tile_actions,
    "map_entry": scenario_map_entry,
    "tour": scenario_tour,
    "room_edit": scenario_room_edit,
    "player_room": scenario_player_room,
    "payment": scenario_payment,
    "chaos": scenario_chaos,
    "play": scenario_play,
    "views": scenario_views,
    "shedding_round": scenario_shedding_round,
    "meld_round": scenario_meld_round,
    "dice_round": scenario_dice_round,
    "gem_duel": scenario_gem_duel,
    "wheel": scenario_wheel,
    "race": scenario_race,
    "hall_rooms": scenario_hall_rooms,
    "table_join_ready": scenario_table_join_ready,
    "player": scenario_player,
    "failtwice": scenario_failtwice,
    "login": scenario_login,
    "hello": scenario_hello,
    "drop400": scenario_drop400,
    "drop600": scenario_drop600,
    "queued": scenario_queued,
    "traffic": scenario_traffic,
    "reconnect": scenario_reconnect,
    "garbage": scenario_garbage,
    "stall": scenario_stall,
    "catalogue_first_sync": scenario_catalogue_first_sync,
    "player_catalogue": scenario_player_catalogue,
    "catalogue_rerun": scenario_catalogue_rerun,
    "catalogue_bad_image": scenario_catalogue_bad_image,
    "hub_sync": scenario_hub_sync,
    "hub_plant": scenario_hub_plant,
    "player_hub": scenario_player_hub,
    "player_hub_buy": scenario_player_hub_buy,
    "lists": scenario_lists,
    "login_catalogue_feature9": scenario_login_catalogue_feature9,
    "player_drop400": scenario_player_drop400,
    "player_drop600": scenario_player_drop600,
}


def self_test():
    """The double's own codec against the known vector."""
    if chain_key(bytes([0x5A, 0x0F, 0xC3])) != bytes([0x5A, 0x55, 0x96]):
        return "chained key"
    peer = Peer.__new__(Peer)
    peer.key, peer.send_index, peer.receive_index = chain_key(bytes(HELLO_KEY)), 0, 0
    if peer._xor(bytes([0xFF, 0x00, 0x01, 0x08]), "in") != bytes([0xA5, 0x55, 0x97, 0x52]):
        return "first frame"
    if text("abc") != bytes([0x00, 0x03, 0x61, 0x62, 0x63]):
        return "text"
    if image_entry(1, 3, b"\xAA") != bytes([0, 1, 0, 3, 0, 1, 0xAA]):
        return "image entry"
    if image_entry(2, 1, b"", base=1) != bytes([0, 2, 0, 1, 0, 0, 0, 1]):
        return "image patch"
    if catalogue_index([(1, 3)]) != bytes([1, 0, 1, 0, 3, 0, 2, 0, 5, 0, 7, 0, 9, 0, 11, 0, 0, 0, 0, 1]):
        return "catalogue index"
    if hub_catalogue_index() != bytes([2, 0, 0, 0, 3, 0, 1, 0, 4, 0, 0, 0, 5, 0, 0, 0, 6]):
        return "hub catalogue index"
    if zlib.decompress(GOOD_IMAGE[41:-16])[:5] != bytes([0, 0x20, 0x80, 0xF0, 0xFF]):
        return "image rows"
    return self_test_creation() or self_test_menu() or self_test_tour_map() or self_test_accept()


def self_test_creation():
    """The tour's character creation: looks read or refused, and the one
    creation accepted."""
    looks = ((bytes([2, 2, 0, 0, 0, 4]), (2, [0, 4])), (bytes([1, 0]), (1, [])), (bytes([0, 0]), None),
             (bytes([3, 0]), None), (bytes([1, 2, 0, 0]), None), (bytes([1, 0, 0]), None), (bytes([1]), None),
             (bytes([1, 0xC8]) + bytes(400), None))
    for payload, wanted in looks:
        if created_look(payload) != wanted:
            return "created look [%s]" % hexbytes(payload)
    sent = []
    peer = type("Sink", (), {"name": "self-test", "send_frame": lambda self, c, p: sent.append((c, p))})()
    tour = {}
    for payload in (bytes([1, 0, 0]), bytes([2, 1, 0, 9]), bytes([1, 0])):
        tour_account_reply(peer, tour, -35, payload)
    if sent != [(-35, b"\x00"), (-35, b"\x01"), (-35, b"\x00")] or tour.get("look") != (2, [9]):
        return "creation replies %s" % sent


def self_test_tour_map():
    """The tour's map: nothing about the neighbour before it came; a chat
    line brings it, placed, echoes the line and answers; a gift for it is
    paid, one for anybody else refused."""
    sent = []
    peer = type("Recorder", (), {"send_frame": lambda self, command, payload: sent.append((command, payload))})()
    world = TourMap()
    if world.reply(peer, -22, struct.pack(">i", TOUR_NEIGHBOUR)) or sent:
        return "tour map: a card before the neighbour came"
    world.reply(peer, 55, text("hi"))
    if [c for c, _ in sent] != [51, 54, 55, 55] or sent[2][1] != struct.pack(">i", E2E_PLAYER) + text("hi"):
        return "tour map: the chat line"
    del sent[:]
    world.reply(peer, 58, struct.pack(">ihb", TOUR_NEIGHBOUR, TOUR_GIFT, 1))
    paid = struct.pack(">iihib", E2E_PLAYER, TOUR_NEIGHBOUR, TOUR_GIFT, 0, 1) + struct.pack(">iii", *TOUR_AMOUNTS_AFTER_GIFT)
    if sent != [(58, paid)]:
        return "tour map: the gift"
    del sent[:]
    world.reply(peer, 58, struct.pack(">ihb", 5, TOUR_GIFT, 1))
    if len(sent) != 1 or sent[0][1][8:10] != struct.pack(">h", -1):
        return "tour map: a gift for another player"
    return None


def self_test_menu():
    """The tour's map menu: each extra entry and the crier's first choice
    answered with its frame; other entries, choices and short frames left to
    the other replies."""
    rows = ((-83, struct.pack(">hi", TOUR_CRIER, -1), -59), (-83, struct.pack(">hi", TOUR_NEWS, 501), -58),
            (-83, struct.pack(">hi", TOUR_LOTTERY, -1), -90),
            (-59, struct.pack(">ibb", 7, 2, 0), -81), (-83, struct.pack(">hi", 4, -1), None),
            (-83, struct.pack(">h", TOUR_CRIER), None), (-59, struct.pack(">ibb", 7, 2, 1), None),
            (-59, struct.pack(">ibb", 8, 2, 0), None))
    for command, payload, wanted in rows:
        sent = []
        peer = type("Sink", (), {"send_frame": lambda self, c, p: sent.append((c, p))})()
        answered = tour_menu_reply(peer, command, payload)
        if answered != (wanted is not None) or [c for c, _ in sent] != ([wanted] if wanted else []):
            return "menu reply %d [%s]: %s" % (command, hexbytes(payload), sent)
    sent = []
    peer = type("Sink", (), {"send_frame": lambda self, c, p: sent.append((c, p))})()
    tour_menu_reply(peer, -83, struct.pack(">hi", TOUR_CRIER, -1))
    body = sent[0][1]
    if body[:6] != struct.pack(">ibb", 7, 2, 2) or not body.endswith(bytes([0, 0])):
        return "crier's choices [%s]" % hexbytes(body)
    data = player_data(gender=0, extras=TOUR_EXTRAS)
    offered = struct.pack(">hib", 0, 0, 0)
    entries = struct.pack(">h", TOUR_CRIER) + text("Town crier") + offered + struct.pack(">h", TOUR_NEWS) + \
        text("News") + offered + struct.pack(">h", TOUR_LOTTERY) + text("Lottery") + offered
    if not data.endswith(struct.pack(">b", 3) + entries + struct.pack(">iib", 20, 5, 0) + text("Ann")):
        return "player data's extras"
    return None


def self_test_accept():
    """A running client is waited for past WAIT; one that has exited fails
    the wait at once."""
    global WAIT
    saved, WAIT = WAIT, 0.5
    try:
        server = Server()
        late = "import socket, time; time.sleep(1.5); socket.create_connection(('127.0.0.1', %d)).close()"
        server.client = subprocess.Popen([sys.executable, "-c", late % server.port])
        try:
            server.accept().close()
        except Mismatch as error:
            return "a late connection: %s" % error
        finally:
            server.client.wait()
        server = Server()
        server.client = subprocess.Popen([sys.executable, "-c", "pass"])
        started = time.monotonic()
        try:
            server.accept()
            return "an exited client: a connection"
        except Mismatch as error:
            if "exited" not in str(error) or time.monotonic() - started > CONNECT_WAIT / 2:
                return "an exited client: %s" % error
        return None
    finally:
        WAIT = saved


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--scenario", choices=sorted(SCENARIOS))
    parser.add_argument("--self-test", action="store_true")
    parser.add_argument("client", nargs=argparse.REMAINDER,
                        help="-- then the client command, started with the address in its environment")
    args = parser.parse_args()
    if args.self_test:
        failed = self_test()
        log("self-test: " + ("failed: " + failed if failed else "ok"))
        return 1 if failed else 0
    if not args.scenario:
        parser.error("--scenario is required")
    command = args.client[1:] if args.client and args.client[0] == "--" else args.client
    CLIENT_COMMAND[:] = command or []

    server = Server()
    log("double: scenario %s on 127.0.0.1:%d" % (args.scenario, server.port))
    client = None
    if command:
        env = dict(os.environ)
        env["KAVRA_GAME_SERVER_HOST"] = "127.0.0.1"
        env["KAVRA_GAME_SERVER_PORT"] = str(server.port)
        env["KAVRA_GAME_SCENARIO"] = args.scenario
        if args.scenario in SCENARIO_ENV:
            env.update(SCENARIO_ENV[args.scenario](server))
        # The game logs in by itself only in the scenarios that expect it:
        # the test account's name, and its password in a file only this
        # user can read (the tour types its own new account).
        password_file = None
        if args.scenario in CLIENT_EXIT_WAIT:
            name, password = (TOUR_LOGIN, TOUR_PASSWORD) if args.scenario == "tour" else (E2E_LOGIN, E2E_PASSWORD)
            password_file = os.path.join(os.environ.get("TMPDIR", "/tmp"), "kavra-double-%d.pw" % os.getpid())
            descriptor = os.open(password_file, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
            with os.fdopen(descriptor, "w") as out:
                out.write(password)
            env["KAVRA_GAME_LOGIN"] = name
            env["KAVRA_GAME_PASSWORD_FILE"] = password_file
        client = subprocess.Popen(command, env=env)
        server.client = client
    status = 0
    try:
        SCENARIOS[args.scenario](server)
        log("double: scenario %s held" % args.scenario)
    except (Mismatch, OSError) as error:
        log("double: MISMATCH: %s" % error)
        status = 1
    if client is not None:
        if password_file:
            try:
                os.unlink(password_file)
            except OSError:
                pass
        try:
            code = client.wait(timeout=CLIENT_EXIT_WAIT.get(args.scenario, WAIT) if status == 0 else 1)
        except subprocess.TimeoutExpired:
            log("double: the client did not exit within %.0f s" % WAIT)
            client.kill()
            client.wait()
            code = -1
        log("double: client exit status %d" % code)
        if code != 0:
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
