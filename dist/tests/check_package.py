#!/usr/bin/env python3
"""Builds the Debian package with CPack and checks it: its control fields
(section games, the libraries' packages found by dpkg-shlibdeps), the files
it holds, and lintian's report, which must have no error and no warning
(the README lists what lintian still has to say, as information).

    check_package.py --build DIR --out DIR [--cpack BIN] [--lintian BIN]"""

import argparse
import glob
import os
import re
import shutil
import subprocess
import sys


def run(command, **options):
    return subprocess.run(command, capture_output=True, text=True, timeout=600, **options)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--cpack", default="cpack")
    parser.add_argument("--lintian", default="lintian")
    args = parser.parse_args()
    problems = []

    shutil.rmtree(args.out, ignore_errors=True)
    made = run([args.cpack, "-G", "DEB", "--config", os.path.join(args.build, "CPackConfig.cmake"), "-B", args.out])
    packages = glob.glob(os.path.join(args.out, "virus_*.deb"))
    if made.returncode != 0 or len(packages) != 1:
        print("FAIL: cpack made %r:\n%s%s" % (packages, made.stdout, made.stderr))
        return 1
    package = packages[0]

    def field(name):
        return run(["dpkg-deb", "-f", package, name]).stdout.strip()
    architecture = run(["dpkg", "--print-architecture"]).stdout.strip()
    for name, wanted in (("Package", "virus"), ("Section", "games"), ("Priority", "optional"),
                         ("Architecture", architecture), ("Recommends", "x11-utils")):
        if field(name) != wanted:
            problems.append("%s: %r, expected %r" % (name, field(name), wanted))
    depends = field("Depends")
    for library in ("libc6", "liballegro4.4", "liballeggl4.4", "libaldmb1", "libdumb1", "libgl1"):
        if not re.search(r"(^|, )%s( \(>= [^)]+\))?(,|$)" % re.escape(library), depends):
            problems.append("Depends lacks %s: %r" % (library, depends))

    contents = run(["dpkg-deb", "-c", package]).stdout.splitlines()
    for path in ("./usr/games/virus", "./usr/share/games/virus/data/level.txt",
                 "./usr/share/applications/org.example.virus.desktop", "./usr/share/doc/virus/copyright"):
        if not any(line.endswith(" " + path) for line in contents):
            problems.append("the package lacks " + path)
    not_root = [line for line in contents if line.split()[1] != "root/root"]
    if not_root:
        problems.append("files not owned by root: %r" % not_root[:3])

    lint = run([args.lintian, "--no-cfg", "--info", package])
    print(lint.stdout, end="")
    tags = re.findall(r"^([EW]): virus(?: \w+)?: (\S+)", lint.stdout, re.M)
    errors = sorted({tag for kind, tag in tags if kind == "E"})
    warnings = sorted({tag for kind, tag in tags if kind == "W"})
    # Lintian only advises against running as root, as CI may.
    said = [line for line in lint.stderr.splitlines() if line.strip() and "root privileges" not in line]
    # 2: the errors, counted below; 1: lintian itself failed.
    if lint.returncode not in (0, 2) or said:
        problems.append("lintian: status %d\n%s" % (lint.returncode, lint.stderr))
    if errors:
        problems.append("lintian errors: " + ", ".join(errors))
    if warnings:
        problems.append("lintian warnings: " + ", ".join(warnings))

    for problem in problems:
        print("FAIL: " + problem)
    if not problems:
        print("%s: section games, depends on %s; lintian: no errors, no warnings"
              % (os.path.basename(package), depends))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
