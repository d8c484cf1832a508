"""Plays the real game as a player would: its own X server, real key and
pointer events through XTEST (xdotool), a working folder of its own with
its own data/ and virus.cfg, and a recording xmessage first in PATH, which
is how Allegro shows a message box on X11.

Everything here waits by polling for a condition with a generous deadline,
never by sleeping a fixed time and hoping: the machine may be slow."""

import os
import re
import shutil
import signal
import struct
import subprocess
import tempfile
import time
import zlib

SCREEN = (1024, 768)
WINDOW_NAME = "^virus$"
# A game run under a checker (valgrind, the sanitizers) is many times
# slower: every deadline and every key tap is stretched by this factor.
SLOWDOWN = float(os.environ.get("VIRUS_E2E_SLOWDOWN", "1"))
# How long a tapped key stays down: many 16 ms ticks, and long enough for
# a menu to look at the keys while the key is still held.
TAP_SECONDS = 0.25 * SLOWDOWN


class Failure(Exception):
    pass


def wait_for(condition, timeout, what, interval=0.05):
    """Polls `condition` until it returns something true; returns that."""
    timeout *= SLOWDOWN
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure("timed out after %ss waiting for %s" % (timeout, what))
        time.sleep(interval)


# ---------------------------------------------------------------- images

class Image:
    """An RGB screenshot: rows of (r, g, b) bytes. A sampled one holds every
    step-th pixel each way; boxes are always given in window pixels."""

    def __init__(self, width, height, rgb, step=1):
        self.width, self.height, self.rgb, self.step = width, height, rgb, step

    def _box(self, box):
        return [min(v // self.step, limit) for v, limit in zip(box, (self.width, self.height) * 2)]

    def count(self, box, test):
        """How many pixels in box (x0, y0, x1, y1), end exclusive, pass test."""
        x0, y0, x1, y1 = self._box(box)
        n = 0
        for y in range(y0, y1):
            row = (y * self.width) * 3
            for x in range(x0, x1):
                i = row + x * 3
                if test(self.rgb[i], self.rgb[i + 1], self.rgb[i + 2]):
                    n += 1
        return n

    def mean(self, box):
        x0, y0, x1, y1 = self._box(box)
        total = [0, 0, 0]
        for y in range(y0, y1):
            for x in range(x0, x1):
                i = (y * self.width + x) * 3
                for c in range(3):
                    total[c] += self.rgb[i + c]
        n = max(1, (x1 - x0) * (y1 - y0))
        return tuple(t / n for t in total)

    def resampled(self, box, width, height):
        """The pixels of box (x0, y0, x1, y1) averaged down to width x height:
        each pixel of the result the mean of the whole pixels its area
        touches."""
        x0, y0, x1, y1 = box
        sx, sy = (x1 - x0) / width, (y1 - y0) / height
        columns = [(x0 + int(x * sx), x0 + max(int(x * sx) + 1, -(-int((x + 1) * sx * 1000) // 1000))) for x in range(width)]
        out = bytearray(width * height * 3)
        for y in range(height):
            ya, yb = y0 + int(y * sy), y0 + max(int(y * sy) + 1, -(-int((y + 1) * sy * 1000) // 1000))
            for x, (xa, xb) in enumerate(columns):
                total = [0, 0, 0]
                for yy in range(ya, yb):
                    row = yy * self.width * 3
                    for xx in range(xa, xb):
                        i = row + xx * 3
                        total[0] += self.rgb[i]
                        total[1] += self.rgb[i + 1]
                        total[2] += self.rgb[i + 2]
                n = (yb - ya) * (xb - xa)
                o = (y * width + x) * 3
                out[o], out[o + 1], out[o + 2] = (total[0] // n, total[1] // n, total[2] // n)
        return Image(width, height, bytes(out))

    def cropped(self, box):
        """The pixels of box (x0, y0, x1, y1) of an image of every pixel."""
        x0, y0, x1, y1 = box
        rows = [self.rgb[(y * self.width + x0) * 3:(y * self.width + x1) * 3] for y in range(y0, y1)]
        return Image(x1 - x0, y1 - y0, b"".join(rows))

    def blank_columns(self, test):
        """The columns none of whose pixels passes test."""
        blank = []
        for x in range(self.width):
            if not any(test(*self.rgb[(y * self.width + x) * 3:(y * self.width + x) * 3 + 3])
                       for y in range(self.height - 1, -1, -1)):
                blank.append(x)
        return blank

    def save_png(self, path):
        raw = b"".join(b"\0" + self.rgb[y * self.width * 3:(y + 1) * self.width * 3]
                       for y in range(self.height))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xffffffff)

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                    + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def read_xwd(data, width=None, height=None, step=1, top=0):
    """Decodes xwd's dump of a TrueColor screen (24 or 32 bits per pixel):
    the top-left width x height pixels, every step-th one each way; from
    row `top` on, when that is given, so that a band of a big screen is
    quick to read (its rows then count from `top`)."""
    fields = struct.unpack(">25I", data[:100])
    header_size = fields[0]
    width = min(width or fields[4], fields[4])
    height = min(height or fields[5], fields[5])
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    masks = fields[14:17]
    ncolors = fields[19]
    if bits_per_pixel not in (24, 32):
        raise Failure("unexpected xwd pixel size %d" % bits_per_pixel)
    size = bits_per_pixel // 8
    offset = header_size + ncolors * 12
    order = "little" if byte_order == 0 else "big"
    shifts = [(m & -m).bit_length() - 1 for m in masks]
    columns, rows = range(0, width, step), range(top, min(top + height, fields[5]), step)
    rgb = bytearray(len(columns) * len(rows) * 3)
    o = 0
    for y in rows:
        start = offset + y * bytes_per_line
        for x in range(start, start + width * size, size * step):
            value = int.from_bytes(data[x:x + size], order)
            rgb[o] = (value & masks[0]) >> shifts[0]
            rgb[o + 1] = (value & masks[1]) >> shifts[1]
            rgb[o + 2] = (value & masks[2]) >> shifts[2]
            o += 3
    return Image(len(columns), len(rows), bytes(rgb), step)


# ---------------------------------------------------------------- maps

# The map legend: one pixel per tile.
LEGEND = {
    "#": (0, 0, 0),        # wall
    "%": (128, 128, 0),    # breakable wall
    ".": (255, 255, 255),  # floor (a colour outside the legend)
    "@": (255, 0, 255),    # player start
    "M": (255, 0, 0),      # chaser
    "S": (128, 0, 128),    # shooter
    "P": (0, 0, 255),      # exit portal
    "v": (0, 255, 0),      # infected floor
    "c": (0, 255, 255),    # pill
    "u": (255, 255, 0),    # power-up
}


def write_map(path, rows):
    """Saves text rows as a 24-bit BMP, one pixel per character."""
    height, width = len(rows), len(rows[0])
    stride = (width * 3 + 3) & ~3
    pixels = b""
    for row in reversed(rows):  # BMP rows go bottom-up
        line = b"".join(bytes(reversed(LEGEND[c])) for c in row)
        pixels += line + b"\0" * (stride - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)


def manifest_resources(manifest_text):
    """The tokens of a manifest before its map list: the two textures, the
    monster animation count and files, and the seven resources after them."""
    tokens = manifest_text.split()
    count = int(tokens[2])
    return tokens[:3 + count + 7]


# ---------------------------------------------------------------- the game

class Game:
    """One run of the game in a fresh folder on a fresh X server."""

    def __init__(self, binary, data, helper, settings=None, maps=None, remove=(), keep_on_failure=False, args=(),
                 screen=SCREEN, sections=None, layout=None):
        self.binary, self.helper = binary, helper
        self.args = list(args)
        self.screen = screen
        self.layout = layout
        self.dir = tempfile.mkdtemp(prefix="virus-e2e-")
        self.xvfb = self.process = None
        self.window = None
        self.helpers = []
        self.keep = keep_on_failure
        # Where the game runs, what it finds in its environment besides the
        # display, and where the files it writes are when not in the folder
        # it runs in (see installed()).
        self.cwd = self.dir
        self.env_extra = {}
        self.places = {}
        if data is not None:
            shutil.copytree(data, os.path.join(self.dir, "data"))
        if maps is not None:
            self._write_maps(maps)
        for name in remove:
            os.remove(os.path.join(self.dir, name))
        if settings is not None or sections is not None:
            self.write_settings(settings or {}, sections)
        self._write_message_recorder()

    # -- setting up the folder

    def path(self, name):
        return self.places.get(name) or os.path.join(self.dir, name)

    def installed(self):
        """Makes this an installed game's run: started from an empty folder
        of its own, "work", with HOME and the XDG folders in this run's
        folder, and no VIRUS_DATA_ROOT, so that it must find its data beside
        the program; virus.cfg and debug.txt are then read from the XDG
        folders."""
        os.mkdir(self.path("work"))
        os.mkdir(self.path("home"))
        self.cwd = self.path("work")
        self.env_extra = {"HOME": self.path("home"), "XDG_CONFIG_HOME": self.path("xdg/config"),
                          "XDG_STATE_HOME": self.path("xdg/state"), "XDG_DATA_HOME": self.path("xdg/data"),
                          "XDG_CACHE_HOME": self.path("xdg/cache"), "VIRUS_DATA_ROOT": None}
        self.places = {"virus.cfg": self.path("xdg/config/virus/virus.cfg"),
                       "debug.txt": self.path("xdg/state/virus/debug.txt")}
        return self

    def _write_maps(self, maps):
        """Replaces the manifest's map list by the given maps (lists of rows)."""
        with open(self.path("data/level.txt")) as f:
            tokens = manifest_resources(f.read())
        for i, rows in enumerate(maps):
            name = "data/e2e%02d.bmp" % (i + 1)
            write_map(self.path(name), rows)
            tokens.append(name)
        with open(self.path("data/level.txt"), "w") as f:
            f.write("\n".join(tokens) + "\n")

    def write_settings(self, settings, sections=None):
        """[config] from a dict, then other sections: {name: {key: value}}."""
        with open(self.path("virus.cfg"), "w") as f:
            f.write("[config]\n")
            for key, value in settings.items():
                f.write("%s = %s\n" % (key, value))
            for name, values in (sections or {}).items():
                f.write("\n[%s]\n" % name)
                for key, value in values.items():
                    f.write("%s = %s\n" % (key, value))

    def _write_message_recorder(self):
        """An xmessage that writes its last argument (the text) to a file, each
        text followed by a line holding only a record separator, and answers
        as if OK was pressed."""
        os.mkdir(self.path("bin"))
        script = self.path("bin/xmessage")
        with open(script, "w") as f:
            f.write('#!/bin/sh\nfor text; do :; done\nprintf "%%s\\n\\036\\n" "$text" >> "%s"\nexit 101\n'
                    % self.path("messages.txt"))
        os.chmod(script, 0o755)

    # -- reading what the game wrote

    def read(self, name):
        try:
            with open(self.path(name), errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return None

    def settings(self, wanted="config"):
        """A section of virus.cfg as a dict with lower-case keys."""
        text = self.read("virus.cfg") or ""
        values, section = {}, None
        for line in text.splitlines():
            line = line.strip()
            if line.startswith("[") and line.endswith("]"):
                section = line[1:-1].lower()
            elif "=" in line and section == wanted:
                key, value = line.split("=", 1)
                values[key.strip().lower()] = value.strip()
        return values

    def setting(self, key):
        return self.settings().get(key.lower())

    def messages(self):
        """The texts shown in message boxes, without their trailing line ends."""
        text = self.read("messages.txt") or ""
        return [m.rstrip("\n") for m in text.split("\n\036\n")[:-1]]

    # -- the X server and the process

    def start(self):
        read_end, write_end = os.pipe()
        # No key auto-repeat ("-r"): on a busy machine a tap can stay down
        # past the repeat delay, and a repeated Down moves the menu focus
        # twice, or onto Quit.
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % self.screen, "-nolisten", "tcp",
             "-noreset", "-r"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=open(self.path("xvfb.log"), "w"))
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            while not number.endswith(b"\n"):
                byte = pipe.read(1)
                if not byte:
                    raise Failure("Xvfb did not start: " + (self.read("xvfb.log") or ""))
                number += byte
        self.env = dict(os.environ)
        self.env["DISPLAY"] = ":" + number.decode().strip()
        self.env["PATH"] = self.path("bin") + os.pathsep + self.env.get("PATH", "")
        for name, value in self.env_extra.items():
            if value is None:
                self.env.pop(name, None)
            else:
                self.env[name] = value
        if self.layout:
            self.set_layout(self.layout)
        # The pointer starts where the game will centre it, so that the first
        # re-centring is not taken as a turn.
        self.xdo("mousemove", "400", "300")
        self.process = subprocess.Popen([self.binary] + self.args, cwd=self.cwd, env=self.env,
                                        stdout=open(self.path("game.log"), "w"), stderr=subprocess.STDOUT)
        return self

    def relaunch(self, *args):
        """Starts the game again in the same folder on the same X server, with
        these command-line options, once the last run has ended."""
        if self.running():
            raise Failure("relaunch while the game still runs")
        self.process = subprocess.Popen([self.binary] + list(args), cwd=self.cwd, env=self.env,
                                        stdout=open(self.path("game.log"), "w"), stderr=subprocess.STDOUT)
        return self

    def set_layout(self, layout):
        """Switches the X server's keyboard layout, as a player's desktop
        would ("fr" for AZERTY)."""
        result = subprocess.run(["setxkbmap", layout], env=self.env, capture_output=True, text=True, timeout=30)
        if result.returncode != 0:
            raise Failure("setxkbmap %s: %s" % (layout, result.stderr.strip()))

    def xdo(self, *args):
        result = subprocess.run(["xdotool"] + list(args), env=self.env, capture_output=True, text=True,
                                timeout=30)
        return result.stdout.strip() if result.returncode == 0 else None

    def running(self):
        return self.process.poll() is None

    def find_window(self, timeout=60):
        """Waits for the game's window and gives it the keyboard focus."""
        def visible():
            if not self.running():
                raise Failure("the game ended before its window appeared:\n" + self.tail_log())
            found = self.xdo("search", "--onlyvisible", "--name", WINDOW_NAME)
            return found.split()[0] if found else None
        self.window = wait_for(visible, timeout, "the game window")
        self.focus()
        return self.window

    def focus(self):
        self.xdo("windowfocus", self.window)
        wait_for(lambda: self.xdo("getwindowfocus") == self.window, 10, "the window focus")

    def tap(self, *keys, hold=TAP_SECONDS):
        for key in keys:
            self.xdo("keydown", key)
            time.sleep(hold)
            self.xdo("keyup", key)
            time.sleep(hold)

    def hold_until(self, key, condition, timeout, what):
        """Holds a key down until the condition holds, then lets it go."""
        self.xdo("keydown", key)
        try:
            return wait_for(condition, timeout, what)
        finally:
            self.xdo("keyup", key)

    def close_window(self):
        """Presses the window's close button, as a window manager would."""
        subprocess.run([self.helper, "close", self.window], env=self.env, check=True, timeout=30)

    def decoy(self, x, y):
        """Opens another program's window at x, y and gives it the focus; it
        stays until its process is ended. Returns (process, window id)."""
        process = subprocess.Popen([self.helper, "decoy", str(x), str(y)], env=self.env, stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, text=True)
        self.helpers.append(process)
        return process, process.stdout.readline().strip()

    def pointer(self):
        found = re.match(r"x:(-?\d+) y:(-?\d+)", self.xdo("getmouselocation") or "")
        return (int(found.group(1)), int(found.group(2))) if found else None

    def screenshot(self, step=1, size=(800, 600)):
        """The game window's 800x600 pixels (it sits at the top-left corner:
        there is no window manager to place it), or as much of the screen as
        `size` says; with step > 1 only every step-th pixel each way, which
        is quicker to look at."""
        data = subprocess.run(["xwd", "-root", "-silent"], env=self.env, capture_output=True,
                              timeout=60, check=True).stdout
        return read_xwd(data, size[0], size[1], step)

    def screen_band(self, top, bottom, width):
        """Every pixel of the screen's rows top to bottom (end exclusive),
        `width` columns from the left: row 0 of the result is row `top`."""
        data = subprocess.run(["xwd", "-root", "-silent"], env=self.env, capture_output=True,
                              timeout=60, check=True).stdout
        return read_xwd(data, width, bottom - top, 1, top)

    def window_geometry(self):
        """(x, y, width, height) of the window the game draws in: the biggest
        of its windows (Allegro keeps a small one of its own beside the one
        the GL draws in)."""
        found = (self.xdo("search", "--onlyvisible", "--class", "allegro") or "").split()
        best = (-1, -1, -1, -1)
        for window in found:
            said = self.xdo("getwindowgeometry", "--shell", window) or ""
            values = dict(line.split("=", 1) for line in said.splitlines() if "=" in line)
            geometry = tuple(int(values.get(k, -1)) for k in ("X", "Y", "WIDTH", "HEIGHT"))
            if geometry[2] * geometry[3] > best[2] * best[3]:
                best = geometry
        return best

    def wait_exit(self, timeout=60):
        try:
            return self.process.wait(timeout * SLOWDOWN)
        except subprocess.TimeoutExpired:
            raise Failure("the game did not end within %ss" % timeout)

    def tail_log(self):
        text = self.read("game.log") or ""
        lines = [line for line in text.splitlines() if not line.startswith("ALSA lib")]
        return "\n".join(lines[-20:])

    def stop(self, failed=False):
        for proc in self.helpers + [self.process, self.xvfb]:
            if proc and proc.poll() is None:
                proc.send_signal(signal.SIGKILL)
                proc.wait()
        if failed and self.keep:
            print("kept the case's folder: " + self.dir)
        else:
            shutil.rmtree(self.dir, ignore_errors=True)
