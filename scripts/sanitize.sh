#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-sanitize/ and runs the whole test suite there, the game's
# end-to-end cases included. A sanitizer report (a bad read or write,
# undefined behaviour, a leak of our own at exit) fails the test it comes
# from. Leaks inside Mesa, X11, Allegro and AllegroGL are suppressed by
# name in tests/sanitizers/lsan.supp.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-sanitize"
"$root/scripts/install-deps.sh" test
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIRUS_SANITIZE=ON
cmake --build "$build" -j"$(nproc)"

# Libraries stay loaded to the end, so that leaks inside them can be named
# (see the comment in keep_loaded.c); it is preloaded ahead of the
# sanitizer runtime, which must not insist on coming first.
cc -shared -fPIC -O2 -o "$build/libkeep_loaded.so" "$root/tests/sanitizers/keep_loaded.c"
export LD_PRELOAD="$build/libkeep_loaded.so"
# halt_on_error: the first report ends the program with a failure status.
# The game exits through Allegro's atexit handler; leaks are looked for
# after it, as at any exit.
# intercept_tls_get_addr=0: the runtime of GCC 12 (and of LLVM up to 16)
# takes a thread's dynamic TLS block for one of glibc 2.19's whenever the
# block happens to start 16 bytes into a page, and then reads the two words
# before it as the block's start and size. Since glibc 2.25 nothing is
# there, so the leak check at exit scans a range that was never mapped and
# its tracer dies of SIGSEGV ("Tracer caught signal 11"). Where the blocks
# land depends on how many threads Mesa starts, so one machine hits it at
# every run and another never. Without the interception the blocks are not
# scanned, which costs nothing here: none of our memory lives in them.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:verify_asan_link_order=0:intercept_tls_get_addr=0"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
cd "$build"
run=(ctest --output-on-failure -j2 "$@")
if [ -z "${DISPLAY:-}" ]; then
  # -noreset: by default the server resets whenever its last client leaves
  # and drops the clients connecting meanwhile, so a test program starting
  # as another ends would now and then find no display.
  exec xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "${run[@]}"
fi
exec "${run[@]}"
