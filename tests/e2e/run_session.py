#!/usr/bin/env python3
"""The whole game, end to end, through the real binary: two program lives in one folder played
from the input scripts beside this file (first_life.vks, second_life.vks), a third that reads
their save data back, then every kept replay played back headless and compared with the game it
recorded, play step by play step. The pictures of each screen stay in
<build>/test_artefacts/e2e/. Status 0 when every step arrived and every check held.

    run_session.py BUILD_DIR
"""
import os
import shutil
import struct
import subprocess
import sys
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SWITCHES = ["--invincible", "--skip-dialogue"]
# a stuck step fails by its own "within"; this only ends a game that stopped counting updates
RUN_TIMEOUT = 300

failures = []


def fail(text):
    failures.append(text)
    print("FAIL: " + text, flush=True)


def run(velko, folder, name, args):
    """One program life; its stdout and stderr are kept as NAME.out and NAME.err."""
    start = time.monotonic()
    with open(os.path.join(folder, name + ".out"), "w") as out, \
            open(os.path.join(folder, name + ".err"), "w") as err:
        try:
            rc = subprocess.run([velko] + args, cwd=folder, stdout=out, stderr=err,
                                timeout=RUN_TIMEOUT).returncode
        except subprocess.TimeoutExpired:
            rc = "timeout"
    with open(os.path.join(folder, name + ".err")) as err:
        messages = err.read()
    print("%s: status %s in %.1f s" % (name, rc, time.monotonic() - start), flush=True)
    if rc != 0:
        fail("%s ended with status %s:\n%s" % (name, rc, messages))
    return messages


def play_visits(folder, name):
    """The game scene's digests of each visit of a run ("play N DIGEST", N from 1 again)."""
    visits = []
    with open(os.path.join(folder, name + ".out")) as f:
        for line in f:
            if not line.startswith("play "):
                continue
            if line.startswith("play 1 ") or not visits:
                visits.append([])
            visits[-1].append(line.strip())
    return visits


def scores(messages):
    """The scores the script logged ("log score")."""
    return [line.split("score ")[1].split()[0] for line in messages.splitlines()
            if line.startswith("velko: script: score ")]


def png_picture(path):
    """(width, height, distinct byte values of the filtered rows), or None for no PNG."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError:
        return None
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    width, height = struct.unpack(">II", data[16:24])
    idat = b""
    at = 8
    while at + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        if kind == b"IDAT":
            idat += data[at + 8:at + 8 + length]
        at += 12 + length
    return width, height, len(set(zlib.decompress(idat)))


def read_bytes(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return b""


def starts_with(path, magic):
    return read_bytes(path).startswith(magic)


def png_pixels(path):
    """The picture as rows of (r, g, b), for the 8-bit RGB or RGBA pictures the game keeps."""
    data = read_bytes(path)
    width, height, depth, kind = struct.unpack(">IIBB", data[16:26])
    if depth != 8 or kind not in (2, 6):
        return None
    channels = 3 if kind == 2 else 4
    idat = b""
    at = 8
    while at + 8 <= len(data):
        length, name = struct.unpack(">I4s", data[at:at + 8])
        if name == b"IDAT":
            idat += data[at + 8:at + 8 + length]
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind_ = raw[start]
        line = bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if kind_ == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind_ == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind_ == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind_ == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        prev = line
    return rows


def white_pixels(rows, left, top, right, bottom):
    return sum(1 for y in range(top, bottom) for (r, g, b) in rows[y][left:right]
               if r > 200 and g > 200 and b > 200)


# Pictures of the game scene: side 0's panel must show its white score digits (a 3-D stage
# background once hid every 2-D part).
GAME_SHOTS = {"story_stage1", "story_stage3", "story_stage5", "story5_stage4",
              "story5_stage5_clear", "practice", "practice_pause", "versus_cpu", "versus_2p",
              "replay_practice"}


def script_shots(script):
    shots = []
    with open(script) as f:
        for line in f:
            words = line.split("#")[0].split()
            if len(words) == 2 and words[0] == "shot":
                shots.append(words[1])
    return shots


def main():
    build = os.path.abspath(sys.argv[1])
    velko = os.path.join(build, "velko")
    folder = os.path.join(build, "test_artefacts", "e2e")
    if not os.path.exists(velko) or not os.path.exists(os.path.join(build, "data", "stg00.dat")):
        print("needs the velko binary and the built data pack")
        return 77
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    # the second player's keys apart from the first player's, for the two-player versus
    shutil.copy(os.path.join(HERE, "config.ini"), folder)
    started = time.monotonic()

    # The lives through a window (SDL's offscreen video and GL over Mesa), drawing only the
    # pictures the scripts keep; the launcher needs a person to click it.
    live = ["--skip-launcher", "--draw-only-shots", "--play-hash"] + SWITCHES
    first_err = run(velko, folder, "first_life",
                    live + ["--input-script=" + os.path.join(HERE, "first_life.vks")])
    if failures:
        return 1
    second_err = run(velko, folder, "second_life",
                     live + ["--input-script=" + os.path.join(HERE, "second_life.vks")])
    if failures:
        return 1
    # the save data as the files hold it, read by a third start
    run(velko, folder, "third_life",
        ["--headless", "--input-script=" + os.path.join(HERE, "third_life.vks")])

    if os.path.getsize(os.path.join(folder, "Velko.dat")) != 8998 or \
            not starts_with(os.path.join(folder, "Velko.dat"), b"REC1"):
        fail("Velko.dat is not a save file of 8998 bytes")
    # the export is the pack's track as the build made it
    exported = read_bytes(os.path.join(folder, "bgm02.ogg"))
    built = read_bytes(os.path.join(build, "data", "music", "bgm02.ogg"))
    if not exported.startswith(b"OggS") or exported != built:
        fail("the sound room's export bgm02.ogg (%d bytes) is not the pack's track (%d bytes)" %
             (len(exported), len(built)))
    for script in ("first_life.vks", "second_life.vks"):
        for shot in script_shots(os.path.join(HERE, script)):
            picture = png_picture(os.path.join(folder, shot))
            # a black or one-colour frame (nothing drawn) has only a handful of byte values
            if picture is None or picture[:2] != (640, 480) or picture[2] < 32:
                fail("screenshot %s: %s" % (shot, picture))
            elif shot.split("_", 1)[1][:-4] in GAME_SHOTS:
                digits = white_pixels(png_pixels(os.path.join(folder, shot)), 176, 24, 284, 48)
                if digits < 150:
                    fail("screenshot %s: side 0's score digits are not drawn (%d white pixels)" %
                         (shot, digits))

    # Each replay played back headless, without the switches (the replay recorded them), must
    # step through the same states as the game it recorded.
    first = play_visits(folder, "first_life")
    second = play_visits(folder, "second_life")
    if len(first) != 1 or len(second) != 6:
        fail("game visits: %d in the first life (1 expected), %d in the second (6)" %
             (len(first), len(second)))
        return 1
    recorded = {1: ("story", first[0]), 2: ("story", second[0]), 3: ("practice", second[1]),
                4: ("versus", second[2]), 5: ("versus", second[3])}
    for slot, (kind, steps) in sorted(recorded.items()):
        name = "replay%02d" % slot
        if not starts_with(os.path.join(folder, "replay", "%02d.rpy" % slot), b"RPF1"):
            fail("replay/%02d.rpy is missing or not a replay file" % slot)
            continue
        run(velko, folder, name,
            ["--headless", "--replay=%d" % slot, "--play-hash",
             "--input-script=" + os.path.join(HERE, "replay_%s.vks" % kind)])
        played = play_visits(folder, name)
        if len(played) != 1 or played[0] != steps:
            got = played[0] if played else []
            at = next((i for i, (a, b) in enumerate(zip(got, steps)) if a != b),
                      min(len(got), len(steps)))
            fail("replay %d: %d play steps against %d recorded, first difference at step %d" %
                 (slot, len(got), len(steps), at + 1))
        else:
            print("replay %d: %d play steps as recorded" % (slot, len(steps)), flush=True)
    # the replays played from the replay list inside the second life: the practice whole
    if second[4] != second[1]:
        fail("the practice replay played from the list differs from its game")
    # the first story from its last stage: the effect generator and the object pool's order
    # carry over from stage to stage, so its digests are not the running game's; its tally is
    live_score, replayed_score = scores(first_err), scores(second_err)
    if len(live_score) != 1 or live_score != replayed_score:
        fail("stage 5 of the first story scored %s, its replay from that stage %s" %
             (live_score, replayed_score))

    print("session: %.1f s, %d failure(s); pictures in %s" %
          (time.monotonic() - started, len(failures), folder), flush=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
