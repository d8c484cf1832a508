#!/usr/bin/env python3
"""Plays a demo back in the real game with ALSA's output sent to a file, and
says how much of it is music: the proof that the soundtrack plays through
DUMB's Allegro glue. Needs no sound card: a private ~/.asoundrc points the
default device at ALSA's file plugin over its null device.

    tools/music/capture.py --game build/virus --data data --demo demos/map10.demo

Exits with 1 when the music is not heard in half the playback with the
music at 10, or is heard at all with it at 0 (the comparison that tells
music from noise)."""
import argparse
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile

CHUNK = 8820  # samples of 16-bit audio; a tenth of a second of stereo at 44.1 kHz
LOUD = 300    # root mean square, out of 32768, of a chunk that holds sound


def capture(game, data, demo, music, work):
    """The raw sound of one playback at the given music volume."""
    run = os.path.join(work, "music%d" % music)
    home = os.path.join(run, "home")
    os.makedirs(home)
    shutil.copytree(data, os.path.join(run, "data"))
    raw = os.path.join(run, "out.raw")
    with open(os.path.join(run, "virus.cfg"), "w") as f:
        f.write("[config]\nMusic = %d\nSound = 0\n" % music)
    with open(os.path.join(home, ".asoundrc"), "w") as f:
        f.write('pcm.!default {\n type file\n slave.pcm "null"\n file "%s"\n format "raw"\n}\n' % raw)
    env = dict(os.environ, HOME=home)
    command = [os.path.abspath(game), "--playdemo", os.path.abspath(demo)]
    if not env.get("DISPLAY"):
        command = ["xvfb-run", "-a", "-s", "-screen 0 1024x768x24"] + command
    subprocess.run(command, cwd=run, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=120, check=False)
    if not os.path.exists(raw):
        return b""
    with open(raw, "rb") as f:
        return f.read()


def loudness(raw):
    """Chunks in all and chunks with sound; Allegro's streams are unsigned."""
    count = len(raw) // 2
    samples = struct.unpack("<%dH" % count, raw[:count * 2])
    chunks = loud = 0
    for start in range(0, count - CHUNK + 1, CHUNK):
        part = samples[start:start + CHUNK]
        rms = math.sqrt(sum((s - 32768) ** 2 for s in part) / CHUNK)
        chunks += 1
        loud += rms > LOUD
    return chunks, loud


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--game", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--demo", required=True)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="virus-music-")
    try:
        heard = {}
        for music in (10, 0):
            heard[music] = loudness(capture(args.game, args.data, args.demo, music, work))
            print("music %2d: %d tenths of a second played, %d of them with sound" % ((music,) + heard[music]))
        chunks, loud = heard[10]
        # Half will do: on a busy machine the stream may run dry now and then.
        ok = chunks > 0 and loud >= chunks * 0.5 and heard[0][1] == 0
        print("the soundtrack plays" if ok else "the soundtrack was not heard as it should be")
        return 0 if ok else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
