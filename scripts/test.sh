#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test
# suite. Without a display the suite runs under a virtual X server.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" test
# The play command may have configured the same folder without the tests.
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DBUILD_TOOLS=ON
cmake --build "$root/build" -j"$(nproc)"
cd "$root/build"
run=(ctest --output-on-failure -j2 "$@")
if [ -z "${DISPLAY:-}" ]; then
  # -noreset: by default the server resets whenever its last client leaves
  # and drops the clients connecting meanwhile, so a test program starting
  # as another ends would now and then find no display.
  exec xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "${run[@]}"
fi
exec "${run[@]}"
