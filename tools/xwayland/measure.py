#!/usr/bin/env python3
"""How the mouse turns the player under XWayland (sway, headless) and under
Xvfb, played as a hand would: the game started fresh for every case, taken
to the map through its menus by keys, the pointer moved, and the turn read
from the headings the game writes to debug.txt.

    measure.py --game BUILD/virus [--servers xwayland,xvfb] [--cases ...]

Prints one table: server, display, case, expected, measured, pass or fail.
Exits 1 when a case fails, 2 when the measurement itself could not be made.

Under XWayland the pointer and the keyboard are sway's own virtual devices
(vinput, built here from vinput.c), so the compositor routes, confines and
locks the motion as it would a real mouse's; under Xvfb they are XTEST's.
Sway refuses to run as root: run as root, the tool runs sway, XWayland's X
clients (the game, its screenshots) as an unprivileged user (--user,
created if missing) with a private XDG_RUNTIME_DIR.

Needs, from Debian 12:
    apt-get install sway xwayland grim libwayland-dev libxkbcommon-dev xvfb xdotool x11-apps
"""

import argparse
import ctypes
import json
import os
import pwd
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))

from harness import Failure, Image, manifest_resources, read_xwd, wait_for, write_map  # noqa: E402
from e2e import LANGUAGE, MAIN_FRESH, MAIN_SAVED, menu_rows  # noqa: E402

SCREEN = (1024, 768)
SENSITIVITY = 5
DEGREES_PER_PIXEL = (SENSITIVITY + 1) / 11.0
# Open floor and nothing else: calmness stays full, so only the player turns.
OPEN_FLOOR = ["#######",
              "#.....#",
              "#..@..#",
              "#.....#",
              "#######"]
TAP_SECONDS = 0.25
# Sway 1.7 activates a pointer lock or confinement only for a seat its
# configuration names: without any seat section (as its default
# configuration has none) XWayland's lock for a warping game is made but
# never held. A desktop that honours constraints is what this measures;
# "xwayland-noseat" shows sway as it comes.
SEAT_LINE = "seat * pointer_constraint enable\n"
TICK_MS = 16


# ---------------------------------------------------------------- the servers

class Xvfb:
    """A bare X server: no window manager, the window at the top-left
    corner, the pointer moved by XTEST relative motion."""

    name = "Xvfb"

    def __init__(self, folder):
        self.folder = folder
        self.processes = []
        self.display = None
        self.xlib = self.xtst = None

    def start(self):
        read_end, write_end = os.pipe()
        server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % SCREEN,
                                   "-nolisten", "tcp", "-noreset", "-r"],
                                  pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                                  stderr=open(os.path.join(self.folder, "xvfb.log"), "w"))
        self.processes.append(server)
        os.close(write_end)
        with os.fdopen(read_end, "rb") as pipe:
            number = pipe.readline().decode().strip()
        if not number:
            raise Failure("Xvfb did not start")
        self.display = ":" + number
        self.xlib = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.xlib.XOpenDisplay.restype = ctypes.c_void_p
        self.xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.xtst.XTestFakeRelativeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.connection = self.xlib.XOpenDisplay(self.display.encode())
        if not self.connection:
            raise Failure("cannot open Xvfb's display " + self.display)

    def env(self):
        return dict(os.environ, DISPLAY=self.display)

    def run_x(self, args, **options):
        return subprocess.run(args, env=self.env(), **options)

    def popen_x(self, args, **options):
        process = subprocess.Popen(args, env=self.env(), **options)
        self.processes.append(process)
        return process

    def own(self, path):
        pass

    def xdo(self, *args):
        result = self.run_x(["xdotool"] + list(args), capture_output=True, text=True, timeout=30)
        return result.stdout.strip() if result.returncode == 0 else None

    def warp(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.connection, -1, x, y, 0)
        self.xlib.XSync(self.connection, 0)

    def moves(self, dx, dy, count, ms):
        """count relative motions, one every ms milliseconds on average."""
        due = time.monotonic()
        for i in range(count):
            if i:
                due += ms / 1000.0
                time.sleep(max(0.0, due - time.monotonic()))
            self.xtst.XTestFakeRelativeMotionEvent(self.connection, dx, dy, 0)
            self.xlib.XSync(self.connection, 0)

    def keydown(self, key):
        self.xdo("keydown", key)

    def keyup(self, key):
        self.xdo("keyup", key)

    def tap(self, key):
        self.keydown(key)
        time.sleep(TAP_SECONDS)
        self.keyup(key)
        time.sleep(TAP_SECONDS)

    def focus_window(self, window):
        self.xdo("windowfocus", window)
        wait_for(lambda: self.xdo("getwindowfocus") == window, 10, "the focus on window %s" % window)

    def game_geometry(self, window):
        said = self.xdo("getwindowgeometry", "--shell", window) or ""
        values = dict(line.split("=", 1) for line in said.splitlines() if "=" in line)
        return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))

    def screenshot(self, window):
        """The window's pixels, every other one each way."""
        data = self.run_x(["xwd", "-id", window, "-silent"], capture_output=True, timeout=60).stdout
        return read_xwd(data, step=2) if data else None

    def window_place(self):
        return 0, 0  # no window manager to place it

    def decoy_command(self):
        # Beside the window when there is room, as the end-to-end cases do.
        return [HELPER, "decoy", "850", "650"]

    def place_decoy(self, window):
        pass

    def make_fullscreen(self, window):
        pass  # the game's own --fullscreen fills the screen; there is no window manager to ask

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.send_signal(signal.SIGKILL)
                process.wait()


class Sway(Xvfb):
    """sway's headless backend with XWayland: the game an X client of
    XWayland, the pointer and keys sway's virtual devices."""

    name = "XWayland"

    def __init__(self, folder, user, vinput, seat=True, debug=False):
        super().__init__(folder)
        self.user, self.vinput_binary, self.seat, self.debug = user, vinput, seat, debug
        if not seat:
            self.name = "XWayland, no seat section"
        self.runtime = None
        self.vinput = None

    def as_user(self, args):
        if os.geteuid() != 0:
            return list(args)
        entry = pwd.getpwnam(self.user)
        return ["setpriv", "--reuid=%d" % entry.pw_uid, "--regid=%d" % entry.pw_gid, "--clear-groups"] + list(args)

    def own(self, path):
        if os.geteuid() == 0:
            entry = pwd.getpwnam(self.user)
            for root, folders, files in os.walk(path):
                for name in [root] + [os.path.join(root, f) for f in folders + files]:
                    os.chown(name, entry.pw_uid, entry.pw_gid)

    def start(self):
        self.runtime = tempfile.mkdtemp(prefix="runtime-", dir=self.folder)
        os.chmod(self.runtime, 0o700)
        config = os.path.join(self.runtime, "config")
        with open(config, "w") as f:
            # Windows float at their own size, in the middle of the output, as
            # on a desktop; the keyboard focus follows clicks and swaymsg only.
            f.write("output HEADLESS-1 resolution %dx%d position 0 0\n" % SCREEN)
            f.write("xwayland force\n")
            f.write("default_border none\ndefault_floating_border none\n")
            f.write("focus_follows_mouse no\n")
            if self.seat:
                f.write(SEAT_LINE)
            f.write('for_window [title=".*"] floating enable\n')
            f.write('exec sh -c \'echo "$DISPLAY" > "$XDG_RUNTIME_DIR/display.tmp" && '
                    'mv "$XDG_RUNTIME_DIR/display.tmp" "$XDG_RUNTIME_DIR/display"\'\n')
        self.own(self.runtime)
        env = {"PATH": "/usr/bin:/bin", "HOME": self.runtime, "XDG_RUNTIME_DIR": self.runtime,
               "WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman",
               "WLR_HEADLESS_OUTPUTS": "1"}
        self.sway = subprocess.Popen(self.as_user(["sway", "-c", config] + (["-d"] if self.debug else [])), env=env, cwd=self.runtime,
                                     stdout=subprocess.DEVNULL,
                                     stderr=open(os.path.join(self.folder, "sway.log"), "w"))
        self.processes.append(self.sway)

        def ready():
            if self.sway.poll() is not None:
                raise Failure("sway ended at once:\n" + open(os.path.join(self.folder, "sway.log")).read()[-2000:])
            names = os.listdir(self.runtime)
            sockets = [n for n in names if n.startswith("sway-ipc.")]
            return sockets and "wayland-1" in names and "display" in names and sockets[0]
        self.swaysock = os.path.join(self.runtime, wait_for(ready, 30, "sway and its XWayland"))
        with open(os.path.join(self.runtime, "display")) as f:
            self.display = f.read().strip()
        wait_for(lambda: self.run_x(["xdotool", "getmouselocation"], capture_output=True).returncode == 0, 30,
                 "XWayland to take clients")
        self.vinput = subprocess.Popen([self.vinput_binary], env=self.wayland_env(), stdin=subprocess.PIPE,
                                       stdout=subprocess.PIPE, text=True)
        self.processes.insert(0, self.vinput)

    def screenshot(self, window):
        """What the output shows where the window is, every other pixel each
        way: XWayland's GetImage refuses a window another one overlaps."""
        shot = subprocess.run(["grim", "-t", "ppm", "-"], env=self.wayland_env(), capture_output=True, timeout=60)
        if shot.returncode != 0:
            return None
        header = shot.stdout.split(b"\n", 3)
        if header[0] != b"P6" or header[2] != b"255":
            raise Failure("grim gave no PPM")
        width, height = (int(v) for v in header[1].split())
        pixels = header[3]
        x, y, w, h = self.game_geometry(window)
        rgb = bytearray()
        for row in range(y, min(y + h, height), 2):
            start = (row * width + x) * 3
            line = pixels[start:start + min(w, width - x) * 3]
            rgb += b"".join(line[i:i + 3] for i in range(0, len(line), 6))
        columns = (min(w, width - x) + 1) // 2
        return Image(columns, len(rgb) // 3 // columns, bytes(rgb))

    def window_place(self):
        return (SCREEN[0] - 800) // 2, (SCREEN[1] - 600) // 2  # floating, in the middle

    def decoy_command(self):
        return [sys.executable, os.path.abspath(__file__), "--decoy", "0", "0"]

    def place_decoy(self, window):
        """Sway puts a new window in the middle; in the corner it leaves a
        window game's picture whole, which XWayland's GetImage needs."""
        self.swaymsg("[con_id=%d] move position 0 0" % self.views()[window]["id"])

    def wayland_env(self):
        return dict(os.environ, XDG_RUNTIME_DIR=self.runtime, WAYLAND_DISPLAY="wayland-1", SWAYSOCK=self.swaysock)

    def env(self):
        return {"PATH": "/usr/bin:/bin", "HOME": self.folder, "DISPLAY": self.display}

    def run_x(self, args, **options):
        return subprocess.run(self.as_user(args), env=self.env(), **options)

    def popen_x(self, args, **options):
        process = subprocess.Popen(self.as_user(args), env=self.env(), **options)
        self.processes.append(process)
        return process

    def say(self, command):
        self.vinput.stdin.write(command + "\n")
        self.vinput.stdin.flush()
        answer = self.vinput.stdout.readline().strip()
        if answer != "ok":
            raise Failure("vinput %r: %r" % (command, answer or "ended"))

    def warp(self, x, y):
        self.say("warp %d %d %d %d" % (x, y, SCREEN[0], SCREEN[1]))

    def moves(self, dx, dy, count, ms):
        self.say("moves %d %d %d %d" % (dx, dy, count, ms))

    def keydown(self, key):
        self.say("keydown " + key)

    def keyup(self, key):
        self.say("keyup " + key)

    def tap(self, key):
        self.say("tap " + key)
        time.sleep(TAP_SECONDS)

    def swaymsg(self, *args):
        result = subprocess.run(["swaymsg"] + list(args), env=self.wayland_env(), capture_output=True, text=True,
                                timeout=30)
        if result.returncode != 0:
            raise Failure("swaymsg %s: %s%s" % (" ".join(args), result.stdout, result.stderr))
        return result.stdout

    def views(self):
        """Every X window sway shows: {X window id: node}."""
        found = {}

        def walk(node):
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                if child.get("window"):
                    found[str(child["window"])] = child
                walk(child)
        walk(json.loads(self.swaymsg("-t", "get_tree")))
        return found

    def focus_window(self, window):
        node = wait_for(lambda: self.views().get(window), 10, "sway to show window %s" % window)
        self.swaymsg("[con_id=%d] focus" % node["id"])
        wait_for(lambda: (self.views().get(window) or {}).get("focused"), 10, "sway's focus on window %s" % window)

    def game_geometry(self, window):
        rect = wait_for(lambda: self.views().get(window), 10, "sway to show window %s" % window)["rect"]
        return rect["x"], rect["y"], rect["width"], rect["height"]

    def make_fullscreen(self, window):
        """The game asks for the fullscreen state itself; if sway has not made
        it so, it is asked to."""
        node = wait_for(lambda: self.views().get(window), 10, "sway to show window %s" % window)
        if not node.get("fullscreen_mode"):
            self.swaymsg("[con_id=%d] fullscreen enable" % node["id"])
        wait_for(lambda: self.game_geometry(window) == (0, 0) + SCREEN, 10, "the game's window to fill the output")


# ---------------------------------------------------------------- the game

class ScaledImage(Image):
    """A window's screenshot looked at in the 800x600 window's pixels,
    whatever its real size (the 4:3 picture fills a 1024x768 output)."""

    def __init__(self, image, width, height):
        super().__init__(image.width, image.height, image.rgb)
        self.sx, self.sy = image.width / width, image.height / height

    def _box(self, box):
        x0, y0, x1, y1 = box
        return [min(int(x0 * self.sx), self.width), min(int(y0 * self.sy), self.height),
                min(int(x1 * self.sx), self.width), min(int(y1 * self.sy), self.height)]


class Game:
    def __init__(self, server, binary, data, folder, args):
        self.server, self.folder = server, folder
        shutil.copytree(data, os.path.join(folder, "data"))
        with open(os.path.join(folder, "data/level.txt")) as f:
            tokens = manifest_resources(f.read())
        write_map(os.path.join(folder, "data/open.bmp"), OPEN_FLOOR)
        with open(os.path.join(folder, "data/level.txt"), "w") as f:
            f.write("\n".join(tokens + ["data/open.bmp"]) + "\n")
        with open(os.path.join(folder, "virus.cfg"), "w") as f:
            f.write("[config]\nSensitivity = %d\n" % SENSITIVITY)
        server.own(folder)
        self.process = server.popen_x([binary] + args, cwd=folder, stdout=open(os.path.join(folder, "game.log"), "w"),
                                      stderr=subprocess.STDOUT)
        self.window = None

    def running(self):
        return self.process.poll() is None

    def log(self):
        try:
            with open(os.path.join(self.folder, "game.log"), errors="replace") as f:
                return "\n".join(f.read().splitlines()[-15:])
        except FileNotFoundError:
            return ""

    def find_window(self):
        def visible():
            if not self.running():
                raise Failure("the game ended before its window appeared:\n" + self.log())
            said = self.server.run_x(["xdotool", "search", "--onlyvisible", "--name", "^virus$"],
                                     capture_output=True, text=True).stdout.split()
            return said[0] if said else None
        self.window = wait_for(visible, 60, "the game's window")
        return self.window

    def screenshot(self):
        image = self.server.screenshot(self.window)
        return image and ScaledImage(image, 800, 600)

    def wait_screen(self, layout, what):
        def matches():
            if not self.running():
                raise Failure("the game ended while waiting for %s:\n%s" % (what, self.log()))
            image = self.screenshot()
            return image is not None and menu_rows(image, layout) == layout
        wait_for(matches, 60, what, interval=0.2)

    def headings(self):
        try:
            with open(os.path.join(self.folder, "debug.txt"), errors="replace") as f:
                text = f.read()
        except FileNotFoundError:
            return []
        return [float(h) for h in re.findall(r"^\(\S+:\d+\) Heading = (\S+)$", text, re.M)]

    def settled(self, seen=None):
        """The heading once two lines written after the first `seen` agree
        (a line a second while the map is drawn)."""
        seen = len(self.headings()) if seen is None else seen

        def check():
            if not self.running():
                raise Failure("the game ended while turning:\n" + self.log())
            lines = self.headings()
            return (lines[-1],) if len(lines) >= seen + 2 and lines[-1] == lines[-2] else None
        return wait_for(check, 60, "the heading to settle", interval=0.1)[0]

    def stop(self):
        if self.running():
            self.process.send_signal(signal.SIGKILL)
            self.process.wait()


# ---------------------------------------------------------------- the cases

def to_play(server, game, fullscreen):
    """From the start to the map: English, then Play; returns the heading."""
    game.find_window()
    server.focus_window(game.window)
    if fullscreen:
        server.make_fullscreen(game.window)
    elif server.game_geometry(game.window) != server.window_place() + (800, 600):
        raise Failure("the window is at %r, not at %r" % (server.game_geometry(game.window),
                                                          server.window_place() + (800, 600)))
    game.wait_screen(LANGUAGE, "the language screen")
    server.tap("Return")
    game.wait_screen(MAIN_FRESH, "the main menu")
    server.tap("Return")
    wait_for(lambda: game.headings(), 60, "the map to be played")
    return game.settled()


def turn_600(server, game, fullscreen):
    start = to_play(server, game, fullscreen)
    server.moves(60, 0, 10, TICK_MS)
    return game.settled() - start, ""


def flick(server, game, fullscreen):
    start = to_play(server, game, fullscreen)
    server.moves(40, 0, 20, 1)
    return game.settled() - start, ""


def paused_by_escape(server, game, fullscreen):
    start = to_play(server, game, fullscreen)
    server.tap("Escape")
    game.wait_screen(MAIN_SAVED, "the pause menu")
    server.moves(10, 0, 10, TICK_MS)
    seen = len(game.headings())
    server.tap("Return")  # Continue
    return game.settled(seen) - start, ""


def away(server, game, fullscreen):
    start = to_play(server, game, fullscreen)
    decoy = server.popen_x(server.decoy_command(), stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    decoy_window = decoy.stdout.readline().strip()
    if not decoy_window:
        raise Failure("the other window did not open")
    server.focus_window(decoy_window)
    server.place_decoy(decoy_window)
    game.wait_screen(MAIN_SAVED, "the pause menu with the focus away")
    server.moves(10, 0, 10, TICK_MS)
    server.focus_window(game.window)
    seen = len(game.headings())
    server.tap("Return")  # Continue
    return game.settled(seen) - start, ""


def alt_enter(server, game, fullscreen):
    """Alt+Enter in play switches to fullscreen: no turn of its own, and
    600 px turn as far there as before."""
    start = to_play(server, game, fullscreen)
    server.keydown("Alt_L")
    server.tap("Return")
    server.keyup("Alt_L")
    wait_for(lambda: server.game_geometry(game.window)[2:] == SCREEN, 30, "the window to fill the screen")
    switched = game.settled()
    server.moves(60, 0, 10, TICK_MS)
    return game.settled() - start, "Alt+Enter alone turned %.2f°" % (switched - start)


def entry(server, game, fullscreen):
    """The pointer is below the window from before the window opens, so that
    the game never had it; 600 px across outside, then 100 px up into the
    window. Only the entry is the case: whether the motion outside turns
    is the server's and the game's business."""
    start = to_play(server, game, fullscreen)
    server.moves(60, 0, 10, TICK_MS)
    before = game.settled()
    server.moves(0, -10, 10, TICK_MS)
    return game.settled() - before, "the 600 px outside turned %.2f°" % (before - start)


def outside_point(server):
    """Below where the 800x600 window will be, 50 px in from its left."""
    x, y = server.window_place()
    return x + 50, y + 600 + 40


CASES = {
    "turn": ("600 px in 10 moves", 600 * DEGREES_PER_PIXEL, 0.001, turn_600),
    "flick": ("flick: 800 px in 20 moves 1 ms apart", 800 * DEGREES_PER_PIXEL, 0.02, flick),
    "escape": ("100 px while paused by Escape", 0.0, None, paused_by_escape),
    "away": ("100 px while another window has the focus", 0.0, None, away),
    "entry": ("100 px into the window from outside", 0.0, None, entry),
    "altenter": ("Alt+Enter to fullscreen, then 600 px", 600 * DEGREES_PER_PIXEL, 0.001, alt_enter),
}
# Cases that begin in a window and only there.
WINDOW_ONLY = ("entry", "altenter")
HELPER = None


def run_case(kind, display, case, options, folder):
    what, expected, tolerance, act = CASES[case]
    fullscreen = display == "fullscreen"
    if kind == "xvfb":
        server = Xvfb(folder)
    else:
        server = Sway(folder, options.user, options.vinput, seat=kind == "xwayland", debug=options.sway_debug)
    game = None
    try:
        server.start()
        if case == "entry":
            server.warp(*outside_point(server))
        else:
            # Where the game will centre it, so that the first centring is
            # no turn.
            x, y = server.window_place()
            server.warp(x + 400, y + 300)
        game = Game(server, options.game, options.data, os.path.join(folder, "game"),
                    ["--fullscreen"] if fullscreen else ["--window"])
        measured, note = act(server, game, fullscreen)
    finally:
        if game:
            game.stop()
        server.stop()
    if tolerance is None:
        ok = abs(measured) < 0.005
    else:
        ok = abs(measured - expected) <= tolerance * expected
    return measured, ok, note


def build_vinput(build):
    os.makedirs(build, exist_ok=True)
    binary = os.path.join(build, "vinput")
    sources = [os.path.join(HERE, n) for n in ("vinput.c", "wlr-virtual-pointer-unstable-v1.xml",
                                               "virtual-keyboard-unstable-v1.xml")]
    if os.path.exists(binary) and all(os.path.getmtime(s) <= os.path.getmtime(binary) for s in sources):
        return binary
    generated = []
    for xml in sources[1:]:
        stem = os.path.basename(xml)[:-4]
        subprocess.run(["wayland-scanner", "client-header", xml, os.path.join(build, stem + "-client-protocol.h")],
                       check=True)
        subprocess.run(["wayland-scanner", "private-code", xml, os.path.join(build, stem + "-protocol.c")], check=True)
        generated.append(os.path.join(build, stem + "-protocol.c"))
    subprocess.run(["cc", "-std=c11", "-O2", "-Wall", "-Wextra", "-I", build, "-o", binary, sources[0]] + generated
                   + ["-lwayland-client", "-lxkbcommon"], check=True)
    return binary


def decoy(x, y):
    """Another program's window at x, y, which a window manager gives the
    focus when it maps it; prints its id and stays until standard input
    closes. (tests/e2e's x11_helper sets the focus itself, which an X
    server with a window manager refuses before the window is shown.)"""
    xlib = ctypes.CDLL("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    for name in ("XDefaultScreen", "XRootWindow", "XBlackPixel", "XWhitePixel", "XCreateSimpleWindow",
                 "XStoreName", "XMapRaised", "XSync"):
        getattr(xlib, name).restype = ctypes.c_ulong
    display = xlib.XOpenDisplay(None)
    if not display:
        print("measure.py: cannot open the display", file=sys.stderr)
        return 2
    display = ctypes.c_void_p(display)
    screen = xlib.XDefaultScreen(display)
    root = ctypes.c_ulong(xlib.XRootWindow(display, screen))
    window = xlib.XCreateSimpleWindow(display, root, x, y, 100, 100, 0, ctypes.c_ulong(xlib.XBlackPixel(display, screen)),
                                      ctypes.c_ulong(xlib.XWhitePixel(display, screen)))
    xlib.XStoreName(display, ctypes.c_ulong(window), b"decoy")
    xlib.XMapRaised(display, ctypes.c_ulong(window))
    xlib.XSync(display, 0)
    print(window, flush=True)
    sys.stdin.read()
    return 0


def main():
    global HELPER
    if len(sys.argv) == 4 and sys.argv[1] == "--decoy":
        return decoy(int(sys.argv[2]), int(sys.argv[3]))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--game", required=True, help="the game's binary (any build of it)")
    parser.add_argument("--data", default=os.path.join(REPO, "data"), help="the data folder (default: the repo's)")
    parser.add_argument("--helper", help="tests/e2e's x11_helper (default: beside the game, build/tests/e2e/)")
    parser.add_argument("--build", default=os.path.join(REPO, "build", "xwayland-tool"),
                        help="where vinput is built")
    parser.add_argument("--user", default="virusxw", help="the unprivileged user sway runs as when run as root")
    parser.add_argument("--servers", default="xwayland,xvfb", help="of xwayland, xwayland-noseat, xvfb")
    parser.add_argument("--displays", default="window,fullscreen")
    parser.add_argument("--cases", default=",".join(CASES), help="of " + ", ".join(CASES))
    parser.add_argument("--sway-debug", action="store_true", help="sway -d, its log kept with --keep")
    parser.add_argument("--repeat", type=int, default=1, help="tries of each case (a case passes if all do)")
    parser.add_argument("--keep", action="store_true", help="keep every case's folder (logs, debug.txt)")
    options = parser.parse_args()
    options.game = os.path.abspath(options.game)
    HELPER = os.path.abspath(options.helper or os.path.join(os.path.dirname(options.game), "tests/e2e/x11_helper"))
    for path, what in ((options.game, "the game"), (HELPER, "x11_helper"), (options.data, "the data folder")):
        if not os.path.exists(path):
            print("measure.py: %s is not at %s" % (what, path), file=sys.stderr)
            return 2
    servers = options.servers.split(",")
    unknown = set(servers) - {"xwayland", "xwayland-noseat", "xvfb"} or set(options.cases.split(",")) - set(CASES)
    if unknown:
        print("measure.py: no such server or case: %s" % ", ".join(sorted(unknown)), file=sys.stderr)
        return 2
    if set(servers) & {"xwayland", "xwayland-noseat"}:
        options.vinput = build_vinput(options.build)
        if os.geteuid() == 0:
            try:
                pwd.getpwnam(options.user)
            except KeyError:
                subprocess.run(["useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin",
                                options.user], check=True)

    rows, failed = [], False
    for kind in servers:
        for display in options.displays.split(","):
            for case in options.cases.split(","):
                if case in WINDOW_ONLY and display == "fullscreen":
                    continue  # nothing is outside a window that fills the screen
                what, expected, tolerance = CASES[case][:3]
                figures, notes, ok = [], [], True
                for _ in range(options.repeat):
                    folder = tempfile.mkdtemp(prefix="virus-mouse-")
                    os.chmod(folder, 0o755)
                    try:
                        measured, passed, note = run_case(kind, display, case, options, folder)
                        figures.append("%.2f°" % measured)
                    except Failure as failure:
                        figures.append("error")
                        passed, note = False, str(failure).splitlines()[0][:80]
                        print("%s %s %s: %s" % (kind, display, case, failure), file=sys.stderr)
                    finally:
                        if options.keep:
                            print("kept " + folder, file=sys.stderr)
                        else:
                            shutil.rmtree(folder, ignore_errors=True)
                    ok &= passed
                    if note and note not in notes:
                        notes.append(note)
                shown, note = ", ".join(figures), "; ".join(notes)
                band = "± %g %%" % (tolerance * 100) if tolerance else "exactly"
                row = ({"xwayland": "XWayland", "xwayland-noseat": "XWayland, no seat section"}.get(kind, "Xvfb"),
                       display, what,
                       "%.2f° %s" % (expected, band), shown, "pass" if ok else "FAIL", note)
                rows.append(row)
                failed |= not ok
                print(" | ".join(row), file=sys.stderr)
    header = ("server", "display", "case", "expected", "measured", "result", "note")
    print("| " + " | ".join(header) + " |")
    print("|" + "|".join("---" for _ in header) + "|")
    for row in rows:
        print("| " + " | ".join(row) + " |")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
