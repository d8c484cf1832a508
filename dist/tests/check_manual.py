#!/usr/bin/env python3
"""Checks the installed manual page against the game it describes:

- man renders it without a warning (the check lintian makes);
- it names every option `virus --help` lists, and the version
  `virus --version` prints;
- it names every environment variable the game reads to find its places.

    check_manual.py --game BIN --page virus.6.gz --places src/app/places.cpp"""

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
    parser.add_argument("--places", required=True, help="the source that reads the environment")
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

    usage = subprocess.run([args.game, "--help"], capture_output=True, text=True, timeout=60).stdout
    options = sorted(set(re.findall(r"(?<![\w-])--[a-z][a-z-]*", usage)))
    if not options:
        problems.append("no options found in --help:\n" + usage)
    problems += ["the manual page lacks %s" % option for option in options
                 if not re.search(r"(?<![\w-])%s(?![\w-])" % re.escape(option), named)]

    version = subprocess.run([args.game, "--version"], capture_output=True, text=True, timeout=60).stdout.split()[-1]
    title = re.search(r'^\.TH VIRUS 6 "[^"]*" "The Virus ([^"]*)"', source, re.M)
    if not title or title.group(1) != version:
        problems.append("the manual page's title line is not for version %s" % version)

    with open(args.places) as f:
        variables = sorted(set(re.findall(r'Env\("([A-Z_]+)"\)', f.read())))
    if not variables:
        problems.append("no environment variables found in " + args.places)
    problems += ["the manual page lacks the variable %s" % name for name in variables
                 if not re.search(r"^\.B %s$" % name, source, re.M)]

    for problem in problems:
        print("FAIL: " + problem)
    if not problems:
        print("virus.6 renders cleanly and names %s and %s" % (" ".join(options), " ".join(variables)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
