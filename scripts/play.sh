#!/usr/bin/env bash
# Installs what building and playing needs and is missing, builds the game
# and starts it from the folder that holds data/. Settings go to virus.cfg
# and the log to debug.txt there. The tests and tools are not built here
# (scripts/test.sh builds them).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" play
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DBUILD_TOOLS=OFF >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target virus
if [ -z "${DISPLAY:-}" ]; then
  echo "No display: the game needs a graphical session (DISPLAY is not set)." >&2
  echo "Start it from a desktop, or headless with: xvfb-run -a $0 (xvfb-run is in the package xvfb)" >&2
  exit 1
fi
cd "$root"
exec "$root/build/virus"
