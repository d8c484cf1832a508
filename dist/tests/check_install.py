#!/usr/bin/env python3
"""Installs the game into a staging folder as a packager does,

    DESTDIR=STAGE cmake --install BUILD --prefix /usr

and checks what lands there: each file where Debian's layout for games puts
it, the data as they are in the source tree, and nothing else. Then installs
again under another prefix and checks that the menu entry and the manual
page name that one.

    check_install.py --build DIR --stage DIR --data DIR [--cmake BIN]

The staging folder is left for the tests that look at the installed files
and play the installed game."""

import argparse
import gzip
import os
import re
import shutil
import stat
import struct
import subprocess
import sys
import tempfile

APP_ID = "org.example.virus"
ICON_SIZES = (48, 64, 128, 256)
# The level maker's tools, installed beside the game under its name.
TOOLS = ("virus-mapcheck", "virus-autoplay", "virus-demoverify")
PROGRAMS = ("virus",) + TOOLS
# Hand-kept beside the data, installed with the other licences.
NOT_DATA = {"FONT-LICENSE"}


class Failure(Exception):
    pass


def expect(condition, text):
    if not condition:
        raise Failure(text)


def install(cmake, build, stage, prefix):
    shutil.rmtree(stage, ignore_errors=True)
    env = dict(os.environ, DESTDIR=stage)
    result = subprocess.run([cmake, "--install", build, "--prefix", prefix], env=env, capture_output=True,
                            text=True, timeout=300)
    expect(result.returncode == 0, "cmake --install failed:\n" + result.stdout + result.stderr)


def installed_files(stage):
    found = set()
    for folder, _, files in os.walk(stage):
        for name in files:
            found.add(os.path.relpath(os.path.join(folder, name), stage))
    return found


def expected_files(prefix, data):
    root = prefix.lstrip("/")
    files = {root + "/share/applications/%s.desktop" % APP_ID,
             root + "/share/metainfo/%s.metainfo.xml" % APP_ID}
    files |= {root + "/games/" + name for name in PROGRAMS}
    files |= {root + "/share/man/man6/%s.6.gz" % name for name in PROGRAMS}
    files |= {root + "/share/icons/hicolor/%dx%d/apps/%s.png" % (n, n, APP_ID) for n in ICON_SIZES}
    files |= {root + "/share/doc/virus/" + name for name in ("README.md", "copyright", "FONT-LICENSE", "changelog.gz",
                                                                "virus-legend.gpl", "examples/level.txt",
                                                                "examples/first.bmp", "examples/second.bmp")}
    files |= {root + "/share/games/virus/data/" + name for name in os.listdir(data) if name not in NOT_DATA}
    files |= {root + "/share/games/virus/demos/" + name for name in os.listdir(demos_beside(data))
              if name.endswith(".demo")}
    return files


def demos_beside(data):
    """The shipped demos, in the folder beside the source tree's data."""
    return os.path.join(os.path.dirname(os.path.abspath(data)), "demos")


def png_size(path):
    """Width, height and colour type from a PNG's header."""
    with open(path, "rb") as f:
        head = f.read(26)
    expect(head[:8] == b"\x89PNG\r\n\x1a\n" and head[12:16] == b"IHDR", "%s is not a PNG" % path)
    width, height, _, colour = struct.unpack(">IIBB", head[16:26])
    return width, height, colour


def check_gzip(path):
    """Debian's manual pages and changelogs: gzip at its best, with no name
    and no time stamp in the header, so that a rebuild gives the same bytes."""
    with open(path, "rb") as f:
        head = f.read(10)
    flags, mtime, extra = head[3], struct.unpack("<I", head[4:8])[0], head[8]
    expect(head[:3] == b"\x1f\x8b\x08" and flags == 0 and mtime == 0 and extra == 2,
           "%s: not gzip -9n (flags %d, time %d, extra %d)" % (path, flags, mtime, extra))


def desktop_exec(stage, prefix):
    with open(os.path.join(stage, prefix.lstrip("/"), "share/applications/%s.desktop" % APP_ID)) as f:
        return re.search(r"^Exec=(.*)$", f.read(), re.M).group(1)


def manual_text(stage, prefix, name="virus"):
    with gzip.open(os.path.join(stage, prefix.lstrip("/"), "share/man/man6/%s.6.gz" % name), "rt") as f:
        return f.read()


def check_usr(stage, data):
    prefix = "/usr"
    found, expected = installed_files(stage), expected_files(prefix, data)
    expect(found == expected, "installed files differ: missing %s, unexpected %s"
           % (sorted(expected - found), sorted(found - expected)))

    for name in os.listdir(data):
        if name in NOT_DATA:
            continue
        with open(os.path.join(data, name), "rb") as a, open(os.path.join(stage, "usr/share/games/virus/data", name),
                                                              "rb") as b:
            expect(a.read() == b.read(), "installed data/%s differs from the source tree's" % name)
    for name in os.listdir(demos_beside(data)):
        if name.endswith(".demo"):
            with open(os.path.join(demos_beside(data), name), "rb") as a, \
                    open(os.path.join(stage, "usr/share/games/virus/demos", name), "rb") as b:
                expect(a.read() == b.read(), "installed demos/%s differs from the source tree's" % name)

    for name in found:
        mode = os.stat(os.path.join(stage, name)).st_mode
        wanted = 0o755 if name.startswith("usr/games/") else 0o644
        expect(stat.S_IMODE(mode) == wanted, "%s has mode %o, not %o" % (name, stat.S_IMODE(mode), wanted))
    for folder, _, _ in os.walk(stage):
        if folder != stage:
            mode = stat.S_IMODE(os.stat(folder).st_mode)
            expect(mode == 0o755, "folder %s has mode %o, not 755" % (os.path.relpath(folder, stage), mode))

    for name in TOOLS:
        page = manual_text(stage, prefix, name)
        expect("@" not in page and "/usr/share/games/virus" in page,
               "%s.6 has a placeholder left or does not name the installed data" % name)
    for n in ICON_SIZES:
        size = png_size(os.path.join(stage, "usr/share/icons/hicolor/%dx%d/apps/%s.png" % (n, n, APP_ID)))
        expect(size == (n, n, 6), "the %dx%d icon is %dx%d, colour type %d (6 is RGBA)" % ((n, n) + size))
    for name in ["usr/share/man/man6/%s.6.gz" % n for n in PROGRAMS] + ["usr/share/doc/virus/changelog.gz"]:
        check_gzip(os.path.join(stage, name))

    # The tools run from their installed names: each answers --help, and the
    # map checker passes the installed campaign, run where the data are.
    for tool in TOOLS:
        result = subprocess.run([os.path.join(stage, "usr/games", tool), "--help"], capture_output=True, text=True,
                                timeout=60)
        expect(result.returncode == 0 and "usage" in result.stdout.lower(),
               "%s --help: status %d, %r" % (tool, result.returncode, result.stdout))
    result = subprocess.run([os.path.join(stage, "usr/games/virus-mapcheck"), "data/level.txt"],
                            cwd=os.path.join(stage, "usr/share/games/virus"), capture_output=True, text=True,
                            timeout=120)
    expect(result.returncode == 0 and result.stdout.startswith("no problems found"),
           "the installed virus-mapcheck on the installed data: status %d\n%s" % (result.returncode, result.stdout))

    # /usr/games is on every user's PATH.
    expect(desktop_exec(stage, prefix) == "virus", "Exec=%s for /usr" % desktop_exec(stage, prefix))
    page = manual_text(stage, prefix)
    expect("/usr/share/games/virus/data/" in page and "@" not in page,
           "the manual page does not name /usr/share/games/virus/data/ or has a placeholder left")


def check_other_prefix(cmake, build, data):
    """Another prefix, with a space: the menu runs the program by its quoted
    full name, and the manual page names that prefix's data."""
    prefix = "/opt/the virus"
    stage = tempfile.mkdtemp(prefix="virus-stage-")
    try:
        install(cmake, build, stage, prefix)
        found, expected = installed_files(stage), expected_files(prefix, data)
        expect(found == expected, "installed under %s: missing %s, unexpected %s"
               % (prefix, sorted(expected - found), sorted(found - expected)))
        command = desktop_exec(stage, prefix)
        expect(command == '"/opt/the virus/games/virus"', "Exec=%s for %s" % (command, prefix))
        expect("/opt/the virus/share/games/virus/data/" in manual_text(stage, prefix),
               "the manual page does not name the data under %s" % prefix)
    finally:
        shutil.rmtree(stage, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True)
    parser.add_argument("--stage", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--cmake", default="cmake")
    args = parser.parse_args()
    try:
        install(args.cmake, args.build, args.stage, "/usr")
        check_usr(args.stage, args.data)
        check_other_prefix(args.cmake, args.build, args.data)
    except (Failure, subprocess.SubprocessError, OSError) as failure:
        print("FAIL: %s" % failure)
        return 1
    print("installed into %s/usr: %d files in their places" % (args.stage, len(installed_files(args.stage))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
