#!/usr/bin/env python3
"""Start-up time and peak memory of the real game, as a player meets them.

    startup.py --game BIN --data DIR --helper BIN --clock LIB [--runs N] [--map MAP] [--packs N]

Each run starts the game on an X server of its own (the end-to-end
harness), with a frame clock (frame_clock.c) preloaded and /usr/bin/time
watching it, and:
  - times the first frame of the first menu from the moment of launch;
  - chooses Play (Enter on the language screen, Enter on the main menu) and
    times the first frame of play from the release of that last Enter
    (the menu acts once the key is let go): building the level, loading
    every texture, sound and the first map;
  - plays a few seconds and closes the window, which quits;
  - reads the peak resident memory of the whole run.
It prints one line per run and the medians.

With --map, each run is followed by one of `virus --map MAP` (MAP relative
to the data's folder, e.g. data/map01.bmp), timed from launch, and from the
window being found, to its first frame of play, so the two starts are
measured side by side in the same minute.

With --packs N, each run is followed by one with N level packs installed
in its $XDG_DATA_HOME (the game scans them at start-up for the Levels
screen), timed from launch to the first menu frame, beside the run
without any."""

import argparse
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from harness import Failure, Game, wait_for  # noqa: E402

PLAY_SECONDS = 3


def clock_events(path):
    events = []
    try:
        with open(path) as f:
            for line in f:
                parts = line.rstrip("\n").split(" ", 2)
                if len(parts) >= 2:
                    events.append((parts[0], int(parts[1]) / 1e9, parts[2] if len(parts) > 2 else ""))
    except FileNotFoundError:
        pass
    return events


def first_play_frame(events):
    """The first flip after the window was named after a map."""
    named = False
    for kind, when, text in events:
        if kind == "title" and " map " in text:
            named = True
        elif kind == "swap" and named:
            return when
    return None


def peak_rss_kb(path):
    with open(path) as f:
        for line in f:
            if "Maximum resident set size" in line:
                return int(line.split(":")[1])
    return None


def install_packs(game, count, data):
    """`count` packs of two maps each, named after the shipped ones."""
    with open(os.path.join(data, "level.txt")) as f:
        tokens = f.read().split()
    resources = tokens[:3 + int(tokens[2]) + 7]
    for i in range(count):
        folder = game.path("xdg/data/virus/levels/pack%03d" % i)
        os.makedirs(folder)
        with open(os.path.join(folder, "level.txt"), "w") as f:
            f.write("\n".join(resources + ["data/map01.bmp", "data/map02.bmp"]) + "\n")
    game.env_extra["XDG_DATA_HOME"] = game.path("xdg/data")


def one_run(args, packs=0):
    game = Game(args.game, args.data, args.helper)
    if packs:
        install_packs(game, packs, args.data)
    clock_log = game.path("frame_clock.log")
    time_log = game.path("time.log")
    failed = True
    try:
        # The harness starts the binary it is given; a small wrapper puts
        # the clock and the memory watch around the game.
        wrapper = game.path("bin/run-game")
        with open(wrapper, "w") as f:
            f.write('#!/bin/sh\nexport LD_PRELOAD="%s"\nexport FRAME_CLOCK_LOG="%s"\n'
                    'exec /usr/bin/time -v -o "%s" "%s"\n' % (args.clock, clock_log, time_log, args.game))
        os.chmod(wrapper, 0o755)
        game.binary = wrapper
        launched = time.monotonic()
        game.start()
        game.find_window()
        menu = wait_for(lambda: next((w for k, w, _ in clock_events(clock_log) if k == "swap"), None), 60,
                        "the first menu frame")
        # Enter on the language screen, then on Play; the clock runs from the
        # release of the second.
        game.tap("Return")
        time.sleep(1.0)
        game.xdo("keydown", "Return")
        time.sleep(0.25)
        game.xdo("keyup", "Return")
        released = time.monotonic()
        play = wait_for(lambda: first_play_frame(clock_events(clock_log)), 60, "the first frame of play")
        time.sleep(PLAY_SECONDS)
        game.close_window()
        game.wait_exit(60)
        failed = False
        return menu - launched, play - released, peak_rss_kb(time_log)
    finally:
        game.stop(failed)


def one_map_run(args):
    game = Game(args.game, args.data, args.helper, args=["--map", args.map])
    clock_log = game.path("frame_clock.log")
    failed = True
    try:
        wrapper = game.path("bin/run-game")
        with open(wrapper, "w") as f:
            f.write('#!/bin/sh\nexport LD_PRELOAD="%s"\nexport FRAME_CLOCK_LOG="%s"\nexec "%s" "$@"\n'
                    % (args.clock, clock_log, args.game))
        os.chmod(wrapper, 0o755)
        game.binary = wrapper
        launched = time.monotonic()
        game.start()
        game.find_window()
        shown = time.monotonic()
        play = wait_for(lambda: first_play_frame(clock_events(clock_log)), 60, "the first frame of play")
        game.close_window()
        game.wait_exit(60)
        failed = False
        return play - launched, play - shown
    finally:
        game.stop(failed)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--game", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--helper", required=True)
    parser.add_argument("--clock", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--map", help="also time --map MAP after each run")
    parser.add_argument("--packs", type=int, default=0, help="also time a start with this many packs installed")
    args = parser.parse_args()
    args.game, args.clock = os.path.abspath(args.game), os.path.abspath(args.clock)
    rows, maps, packed = [], [], []
    try:
        for i in range(args.runs):
            menu, play, rss = one_run(args)
            rows.append((menu, play, rss))
            print("run %d: first menu frame %.3f s after launch; first frame of play %.3f s after Enter; "
                  "peak memory %.1f MB" % (i + 1, menu, play, rss / 1024.0), flush=True)
            if args.map:
                from_launch, from_window = one_map_run(args)
                maps.append((from_launch, from_window))
                print("run %d: --map first frame of play %.3f s after launch, %.3f s after the window was found"
                      % (i + 1, from_launch, from_window), flush=True)
            if args.packs:
                menu_packed = one_run(args, args.packs)[0]
                packed.append(menu_packed)
                print("run %d: with %d packs installed, first menu frame %.3f s after launch"
                      % (i + 1, args.packs, menu_packed), flush=True)
    except Failure as failure:
        print("failed: %s" % failure, file=sys.stderr)
        return 1
    print("median of %d: first menu frame %.3f s; first frame of play %.3f s; peak memory %.1f MB"
          % (len(rows), statistics.median(r[0] for r in rows), statistics.median(r[1] for r in rows),
             statistics.median(r[2] for r in rows) / 1024.0))
    if maps:
        menu = statistics.median(r[0] for r in rows)
        launch = statistics.median(m[0] for m in maps)
        print("median of %d: --map first frame of play %.3f s after launch (%.2f x the campaign's first menu "
              "frame), %.3f s after the window was found" % (len(maps), launch, launch / menu,
                                                              statistics.median(m[1] for m in maps)))
    if packed:
        menu = statistics.median(r[0] for r in rows)
        with_packs = statistics.median(packed)
        print("median of %d: with %d packs installed, first menu frame %.3f s after launch (%.2f x without)"
              % (len(packed), args.packs, with_packs, with_packs / menu))
    with open("/proc/loadavg") as f:
        print("load average at end: %s" % " ".join(f.read().split()[:3]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
