#!/usr/bin/env python3
"""Checks an installed manual page against the program it describes:

- man renders it without a warning (the check lintian makes);
- it names every option `PROGRAM --help` lists, and the version
  `virus --version` prints;
- with --places, it names every environment variable the game reads to
  find its places.

    check_manual.py --game BIN [--program BIN] --page PAGE.6.gz [--places src/app/places.cpp]

PROGRAM is the game unless --program names one of its tools."""

import argparse
import gzip
import os
import re
import subprocess
import sys


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--game", required=True)
    parser.add_argument("--page", required=True)
    parser.add_argument("--program", help="the tool the page is for (default: the game)")
    parser.add_argument("--places", help="the source that reads the environment")
    args = parser.parse_args()
    problems = []

    env = dict(os.environ, LC_ALL="C.UTF-8", MANROFFSEQ="", MANWIDTH="80")
    rendered = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", args.page], env=env,
                              capture_output=True, text=True, timeout=60)
    if rendered.returncode != 0 or rendered.stderr.strip():
        problems.append("man: status %d\n%s" % (rendered.returncode, rendered.stderr))

    with gzip.open(args.page, "rt") as f:
        source = f.read()
    named = source.replace("\\-", "-")

    program = args.program or args.game
    usage = subprocess.run([program, "--help"], capture_output=True, text=True, timeout=60).stdout
    options = sorted(set(re.findall(r"(?<![\w-])--[a-z][a-z-]*", usage)))
    if not options:
        problems.append("no options found in --help:\n" + usage)
    problems += ["the manual page lacks %s" % option for option in options
                 if not re.search(r"(?<![\w-])%s(?![\w-])" % re.escape(option), named)]

    version = subprocess.run([args.game, "--version"], capture_output=True, text=True, timeout=60).stdout.split()[-1]
    name = os.path.basename(args.page).split(".")[0].upper()
    title = re.search(r'^\.TH %s 6 "[^"]*" "The Virus ([^"]*)"' % re.escape(name), source, re.M)
    if not title or title.group(1) != version:
        problems.append("the manual page's title line is not for version %s" % version)

    variables = []
    if args.places:
        with open(args.places) as f:
            variables = sorted(set(re.findall(r'Env\("([A-Z_]+)"\)', f.read())))
        if not variables:
            problems.append("no environment variables found in " + args.places)
        problems += ["the manual page lacks the variable %s" % name for name in variables
                     if not re.search(r"^\.B %s$" % name, source, re.M)]

    for problem in problems:
        print("FAIL: " + problem)
    if not problems:
        print("%s renders cleanly and names %s%s" % (os.path.basename(args.page), " ".join(options),
                                                   " and " + " ".join(variables) if variables else ""))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
