#!/usr/bin/env bash
# Plays the game under valgrind's memcheck through one end-to-end case
# (by default: the menus, the first map played for a few seconds, the
# pause menu, Quit) and prints valgrind's summary. Fails on any invalid
# read or write, any use of an undefined value and any definite leak that
# tests/valgrind/virus.supp does not name as a library's.
#
#   tests/valgrind/run.sh [BUILD_DIR] [CASE]
#
# Takes a few minutes: the software GL renderer is slow under valgrind.
# valgrind's whole log is left in BUILD_DIR/valgrind.log.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
case="${2:-play_the_first_map}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The end-to-end harness starts whatever it is given as the game; this one
# is valgrind running the real game. The name matters: the window is found
# by the game's name, which the real binary gives it.
mkdir "$work/bin"
cat >"$work/bin/virus" <<WRAPPER
#!/bin/sh
exec valgrind --tool=memcheck --error-exitcode=99 --track-origins=no \
  --keep-debuginfo=yes --leak-check=full --show-leak-kinds=definite --errors-for-leak-kinds=definite \
  --suppressions="$root/tests/valgrind/virus.supp" --gen-suppressions=all \
  --log-file="$work/valgrind.log" "$build/virus"
WRAPPER
chmod +x "$work/bin/virus"

status=0
VIRUS_E2E_SLOWDOWN="${VIRUS_E2E_SLOWDOWN:-8}" python3 "$root/tests/e2e/e2e.py" --game "$work/bin/virus" \
  --data "$root/data" --helper "$build/tests/e2e/x11_helper" "$case" || status=$?
if [ -f "$work/valgrind.log" ]; then
  cp "$work/valgrind.log" "$build/valgrind.log"
  # The errors with their stacks, then the summary lines.
  sed -n '/^==[0-9]*== [A-Z].*\(Invalid\|uninitialised\|definitely lost\|Mismatched\)/,/^==[0-9]*== $/p' \
    "$work/valgrind.log"
  grep -E 'ERROR SUMMARY|definitely lost|indirectly lost|possibly lost|still reachable|suppressed:' \
    "$work/valgrind.log" || true
fi
exit "$status"
