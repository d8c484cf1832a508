#!/usr/bin/env python3
"""Starts the real game many times and counts the starts that go wrong.

    tools/start_loop.py --game BIN --data DIR --helper BIN [--starts N] [--jobs J]
                        [--shared [--noreset]]

By default each start runs the game in a fresh folder on an X server of
its own (the end-to-end harness), waits for the language screen to be
drawn and closes the window, which quits.

With --shared every start goes to one X server started the way xvfb-run
starts it, J starts side by side, and each start lacks data/font.dat, so
that the game ends by itself right after start-up with "Could not load
data/font.dat". Such an X server resets whenever its last client leaves,
and refuses the clients that come meanwhile: this is how the test suite's
display tests meet it. --noreset starts it with -noreset, as the suite's
scripts do.

A start ends as one of:
  ok       the game ran as far as it should and ended with status 0;
  refused  the game could not start and said so ("Failed to initialize basic
           features of allegro / allegrogl", status 0), debug.txt says which
           step failed;
  crash    the game was ended by a signal, or by any other exit status;
  hang     it neither got as far nor ended within the deadline.
It prints one line per start that is not ok, with the end of debug.txt and
of the game's output, then the counts. Exit status 1 if any start crashed
or hung. Not part of the test suite: a loop of a hundred starts takes some
minutes, and what it looks for is rare."""

import argparse
import os
import signal
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from harness import SCREEN, Failure, Game, wait_for  # noqa: E402

START_FAILURE = "Failed to initialize basic features of allegro / allegrogl"
FONT_MISSING = "Could not load data/font.dat"
DEADLINE = 60


def drawn(image):
    """The language screen: white and yellow labels on black."""
    return image.count((60, 0, 760, 600), lambda r, g, b: r > 150 and g > 150) > 200


def said(game):
    return (game.read("game.log") or "") + "\n".join(game.messages())


def report(game, outcome, detail):
    if outcome != "ok":
        log = (game.read("debug.txt") or "").strip().splitlines()
        output = game.tail_log().splitlines()
        detail += "\n    debug.txt: %s\n    output: %s" % (" | ".join(log[-3:]), " | ".join(output[-3:]))
    return outcome, detail


def own_server_start(args):
    """A start on an X server of its own, to the language screen and out
    through the window's close button."""
    game = Game(args.game, args.data, args.helper)
    try:
        game.start()

        def window_or_exit():
            if not game.running():
                return "exited"
            found = game.xdo("search", "--onlyvisible", "--name", "^virus$")
            if found:
                game.window = found.split()[0]
            return game.window

        def screen_or_exit():
            if not game.running():
                return "exited"
            try:
                return "drawn" if drawn(game.screenshot(2)) else None
            except (subprocess.SubprocessError, Failure):
                return None
        try:
            seen = wait_for(window_or_exit, DEADLINE, "the window")
            if seen != "exited":
                seen = wait_for(screen_or_exit, DEADLINE, "the language screen", interval=0.1)
        except Failure:
            return report(game, "hang", "neither the language screen nor an exit in %ds" % DEADLINE)
        if seen == "drawn":
            game.close_window()
            try:
                status = game.wait_exit(DEADLINE)
            except Failure:
                return report(game, "hang", "no exit after the window was closed")
            if status != 0:
                return report(game, "crash", "status %d after the window was closed" % status)
            return report(game, "ok", "")
        status = game.process.wait()
        if status == 0 and START_FAILURE in said(game):
            return report(game, "refused", "the start-up failure message")
        return report(game, "crash", "status %d before the language screen" % status)
    finally:
        game.stop()


def shared_server_start(args, display):
    """A start on the shared X server, without the menu font: the game ends
    by itself right after start-up."""
    game = Game(args.game, args.data, args.helper, remove=["data/font.dat"])
    try:
        env = dict(os.environ, DISPLAY=display, PATH=game.path("bin") + os.pathsep + os.environ.get("PATH", ""))
        game.process = subprocess.Popen([game.binary], cwd=game.dir, env=env, stdout=open(game.path("game.log"), "w"),
                                        stderr=subprocess.STDOUT)
        try:
            status = game.wait_exit(DEADLINE)
        except Failure:
            return report(game, "hang", "no exit in %ds" % DEADLINE)
        if status == 0 and any(m.startswith(FONT_MISSING) for m in game.messages()):
            return report(game, "ok", "")
        if status == 0 and START_FAILURE in said(game):
            return report(game, "refused", "the start-up failure message")
        return report(game, "crash", "status %d, messages %r" % (status, game.messages()))
    finally:
        game.stop()


def start_shared_server(noreset):
    """An Xvfb as xvfb-run starts it (optionally with -noreset); returns the
    process and its display name."""
    read_end, write_end = os.pipe()
    command = ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % SCREEN, "-nolisten", "tcp"]
    if noreset:
        command.append("-noreset")
    server = subprocess.Popen(command, pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end, "rb") as pipe:
        number = pipe.readline().strip()
    if not number:
        raise Failure("Xvfb did not start")
    return server, ":" + number.decode()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--game", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--helper", required=True)
    parser.add_argument("--starts", type=int, default=100)
    parser.add_argument("--jobs", type=int, default=1, help="starts side by side")
    parser.add_argument("--shared", action="store_true", help="every start on one X server that resets")
    parser.add_argument("--noreset", action="store_true", help="with --shared: the server does not reset")
    args = parser.parse_args()
    args.game = os.path.abspath(args.game)
    server = None
    if args.shared:
        server, display = start_shared_server(args.noreset)
        one_start = lambda n: shared_server_start(args, display)  # noqa: E731
    else:
        one_start = lambda n: own_server_start(args)  # noqa: E731
    counts = {"ok": 0, "refused": 0, "crash": 0, "hang": 0}
    began = time.monotonic()
    try:
        with ThreadPoolExecutor(max_workers=args.jobs) as pool:
            for number, (outcome, detail) in enumerate(pool.map(one_start, range(args.starts)), 1):
                counts[outcome] += 1
                if outcome != "ok":
                    print("start %d: %s: %s" % (number, outcome, detail), flush=True)
    finally:
        if server:
            server.send_signal(signal.SIGTERM)
            server.wait()
    print("%d starts in %.0f s: %d ok, %d refused, %d crashed, %d hung"
          % (args.starts, time.monotonic() - began, counts["ok"], counts["refused"], counts["crash"],
             counts["hang"]))
    return 1 if counts["crash"] or counts["hang"] else 0


if __name__ == "__main__":
    sys.exit(main())
