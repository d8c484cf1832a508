#!/usr/bin/env python3
"""Ends the real game from outside many times and counts the ends that go
wrong: its X server killed under it, and quit signals during start-up.

    tools/ending_loop.py --game BIN --data DIR --helper BIN [--demoverify BIN]
                         [--runs N] [--jobs J] [--only lost|signals]

Each run plays the game in a fresh folder on an X server of its own (the
end-to-end harness and its steps).

  lost     for each of the language screen, play and the pause menu, N
           runs: the game is taken there, its X server is killed (SIGKILL)
           and the game must end within 2 s with status 0, virus.cfg byte
           for byte as it was, and the loss in debug.txt;
  signals  for each of SIGTERM, SIGINT and SIGHUP, N runs: the signal
           comes 0 to 198 ms after the start, a different moment each run
           (run i waits 2 * (i mod 100) ms), and the game must end with
           status 0 and virus.cfg as it was. How many came before the
           window was up (debug.txt has no "Vsync" line yet) is counted.
           A signal in the first 2 ms or so finds the dynamic loader still
           loading the libraries, before any of the program's code has run,
           and ends the program as signals end any program: such a run
           (ended by that signal, no debug.txt yet) counts as "loader".

A run ends as one of: ok; slow (status 0, but later than 2 s after the
loss); hang (still running 10 s after the loss, 30 s after the signal;
then killed); core (ended by a signal that dumps core: SIGSEGV, SIGABRT,
...); crash (any other signal or exit status); changed (virus.cfg differs);
unlogged (no line about the lost display). One line per run that is not
ok (or loader), then the counts per kind. Exit status 1 if any run was
neither. Not part
of the test suite: hundreds of runs take many minutes; the suite has the
same ends once each (display_lost_*, sigterm_during_start_up)."""

import argparse
import os
import re
import signal
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import e2e  # noqa: E402
from harness import Failure, Game  # noqa: E402

PLACES = ("language screen", "play", "pause menu")
SIGNALS = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP)
LOST_DEADLINE = 2
HANG_AFTER_LOSS = 10
HANG_AFTER_SIGNAL = 30
KINDS = ("ok", "loader", "slow", "hang", "core", "crash", "changed", "unlogged", "harness")


class Context:
    def __init__(self, args):
        self.game, self.data, self.helper = args.game, args.data, args.helper
        self.demoverify = args.demoverify
        self.keep, self.shots, self.installed = False, None, None
        self.games = []


def ended(status):
    if status is None:
        return "hang"
    if status < 0 and -status in e2e.CORE_SIGNALS:
        return "core"
    return "ok" if status == 0 else "crash"


def lost_run(args, where):
    ctx = Context(args)
    try:
        game = e2e.start(ctx, maps=e2e.THREE_MAPS, settings={"Music": 4})
        e2e.go_to(ctx, game, where)
        before = e2e.settings_bytes(game)
        began = time.monotonic()
        status = e2e.lose_the_display(game, HANG_AFTER_LOSS)
        seconds = time.monotonic() - began
        kind = ended(status)
        if kind == "ok" and e2e.settings_bytes(game) != before:
            kind = "changed"
        elif kind == "ok" and not re.search(e2e.DISPLAY_LOST, game.read("debug.txt") or "", re.M):
            kind = "unlogged"
        elif kind == "ok" and seconds > LOST_DEADLINE:
            kind = "slow"
        return kind, "%s: %s after %.2f s" % (where, e2e.how_it_ended(status), seconds), seconds
    except (Failure, subprocess.SubprocessError, OSError) as failure:
        # The run did not get where it was going: not the game's end.
        return "harness", "%s: %s" % (where, failure), None
    finally:
        for game in ctx.games:
            game.stop()


def signal_run(args, number, index):
    delay = 0.002 * (index % 100)
    game = Game(args.game, args.data, args.helper, settings={"Music": 4})
    try:
        before = e2e.settings_bytes(game)
        game.start()
        began = time.monotonic()
        time.sleep(max(0.0, delay - (time.monotonic() - began)))
        game.process.send_signal(number)
        try:
            status = game.process.wait(HANG_AFTER_SIGNAL)
        except subprocess.TimeoutExpired:
            status = None
        kind = ended(status)
        log = game.read("debug.txt")
        if status == -number and log is None:
            kind = "loader"
        if kind == "ok" and e2e.settings_bytes(game) != before:
            kind = "changed"
        early = "Vsync" not in (log or "")
        return kind, early, "%s at %d ms: %s" % (number.name, delay * 1000, e2e.how_it_ended(status))
    finally:
        game.stop()


def report(title, results):
    counts = dict.fromkeys(KINDS, 0)
    for kind, detail in results:
        counts[kind] += 1
        if kind not in ("ok", "loader"):
            print("  %s: %s" % (kind, detail), flush=True)
    print("%s: %d runs: %s" % (title, len(results), ", ".join("%d %s" % (counts[k], k) for k in KINDS)), flush=True)
    return counts["ok"] + counts["loader"] == len(results)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--game", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--helper", required=True)
    parser.add_argument("--demoverify")
    parser.add_argument("--runs", type=int, default=100, help="runs per place and per signal")
    parser.add_argument("--jobs", type=int, default=2, help="runs side by side")
    parser.add_argument("--only", choices=("lost", "signals"))
    args = parser.parse_args()
    args.game = os.path.abspath(args.game)
    # The games inherit what this process ignores: SIGHUP under nohup,
    # SIGINT when started in the background by a shell without job control.
    # A game started so rightly keeps ignoring a signal that comes before
    # its handlers are in, which is not what is looked at here.
    signal.signal(signal.SIGHUP, signal.SIG_DFL)
    signal.signal(signal.SIGINT, signal.default_int_handler)
    began = time.monotonic()
    good = True
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        if args.only != "signals":
            for where in PLACES:
                results = list(pool.map(lambda n: lost_run(args, where), range(args.runs)))
                slowest = max([s for _, _, s in results if s is not None] or [0])
                good &= report("display lost, %s (the slowest end %.2f s after the loss)" % (where, slowest),
                               [(k, d) for k, d, _ in results])
        if args.only != "lost":
            for number in SIGNALS:
                results = list(pool.map(lambda n: signal_run(args, number, n), range(args.runs)))
                early = sum(1 for _, e, _ in results if e)
                good &= report("%s during start-up (%d before the window was up)" % (number.name, early),
                               [(k, d) for k, _, d in results])
    print("%.0f s in all" % (time.monotonic() - began))
    return 0 if good else 1


if __name__ == "__main__":
    sys.exit(main())
