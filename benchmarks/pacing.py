#!/usr/bin/env python3
"""Processor time of the game per second of play, paced against unpaced,
side by side in one run: a demo of each map played back at normal speed in
the real game, with and without --no-pacing, in turn.

    xvfb-run -a -s "-screen 0 1024x768x24" benchmarks/pacing.py --game build/virus --root . [--maps 1,12]

Each demo is recorded first with demorecord: the player standing at the
map's start and turning (the picture changes every tick) for --ticks ticks.
The game logs, for a playback at normal speed, its ticks, frames, seconds
and processor time (all its threads: the game's, the GL's, the sound's);
this tool reads that line and the "Framerate count" lines. While the game
runs it also reads the processor time of each of its threads from /proc,
to tell llvmpipe's rasterising threads ("llvmpipe-N") from the rest."""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

PLAYBACK = re.compile(r"Playback: (\d+) ticks, (\d+) frames, ([\d.]+) seconds, ([\d.e-]+) seconds of processor time")
FRAMERATE = re.compile(r"Framerate count = (\d+)")


def thread_times(pid, seen):
    """Notes in seen the processor seconds so far of each thread of pid, by
    thread id: (name, seconds). A thread that has ended keeps its last."""
    ticks = os.sysconf("SC_CLK_TCK")
    try:
        tasks = os.listdir("/proc/%d/task" % pid)
    except OSError:
        return
    for task in tasks:
        try:
            with open("/proc/%d/task/%s/stat" % (pid, task)) as f:
                stat = f.read()
        except OSError:
            continue
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        fields = stat[stat.rindex(")") + 2:].split()
        seen[task] = (name, (int(fields[11]) + int(fields[12])) / ticks)  # utime, stime


def play(game, root, demo, paced, work):
    """Plays the demo back in a folder of its own; (seconds, processor seconds,
    frames, the frame counts of the whole seconds, processor seconds of
    llvmpipe's threads as read from /proc)."""
    run = tempfile.mkdtemp(dir=work)
    os.symlink(os.path.join(root, "data"), os.path.join(run, "data"))
    args = [game, "--playdemo", demo] + ([] if paced else ["--no-pacing"])
    process = subprocess.Popen(args, cwd=run, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    seen = {}
    started = time.monotonic()
    while process.poll() is None:
        if time.monotonic() - started > 600:
            process.kill()
            raise SystemExit("the playback of %s did not end" % demo)
        thread_times(process.pid, seen)
        time.sleep(0.1)
    rasterising = sum(seconds for name, seconds in seen.values() if name.startswith("llvmpipe"))
    with open(os.path.join(run, "debug.txt")) as f:
        log = f.read()
    found = PLAYBACK.search(log)
    if not found:
        raise SystemExit("no playback line in the log of %s:\n%s" % (demo, log[-2000:]))
    counts = [int(n) for n in FRAMERATE.findall(log)][1:]  # the first is the very first frame's 0
    return float(found.group(3)), float(found.group(4)), int(found.group(2)), counts, rasterising


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--game", required=True)
    parser.add_argument("--root", required=True, help="the folder holding data/")
    parser.add_argument("--demorecord", help="default: tools/demorecord beside the game")
    parser.add_argument("--maps", default="1,12")
    parser.add_argument("--ticks", type=int, default=1250)
    parser.add_argument("--rounds", type=int, default=2)
    args = parser.parse_args()
    game = os.path.abspath(args.game)
    root = os.path.abspath(args.root)
    demorecord = args.demorecord or os.path.join(os.path.dirname(game), "tools", "demorecord")
    work = tempfile.mkdtemp(prefix="virus-pacing-")
    try:
        print("| map | paced | seconds | frames | frames per second | processor s per s of play"
              " | of which llvmpipe's threads | Framerate count lines |")
        print("|---|---|---|---|---|---|---|---|")
        ratios = []
        script = os.path.join(work, "turn.txt")
        with open(script, "w") as f:
            f.write("%d right\n" % args.ticks)
        for number in [int(m) for m in args.maps.split(",")]:
            demo = os.path.join(work, "map%02d.demo" % number)
            subprocess.run([demorecord, "--level", str(number - 1), script, demo], cwd=root, check=True,
                           stdout=subprocess.DEVNULL)
            per = {True: [], False: []}
            rest = {True: [], False: []}  # without llvmpipe's threads
            for _ in range(args.rounds):
                for paced in (True, False):
                    seconds, cpu, frames, counts, rasterising = play(game, root, demo, paced, work)
                    per[paced].append(cpu / seconds)
                    rest[paced].append((cpu - rasterising) / seconds)
                    print("| %d | %s | %.1f | %d | %.1f | %.3f | %.3f | %s |" % (
                        number, "yes" if paced else "no", seconds, frames, frames / seconds, cpu / seconds,
                        rasterising / seconds,
                        ", ".join(str(c) for c in counts[:6]) + (" ..." if len(counts) > 6 else "")))
                    sys.stdout.flush()
            ratio = statistics.median(per[True]) / statistics.median(per[False])
            ratio_rest = statistics.median(rest[True]) / statistics.median(rest[False])
            ratios.append((number, ratio, ratio_rest))
        print()
        for number, ratio, ratio_rest in ratios:
            print("map %d: paced takes %.2f of the processor time unpaced takes (medians); %.2f without llvmpipe's"
                  " threads" % (number, ratio, ratio_rest))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
