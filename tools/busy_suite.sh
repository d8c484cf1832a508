#!/usr/bin/env bash
# Runs the end-to-end cases several times in a row on a few processors
# while a busy loop spins on the same processors, as on a machine where
# other programs are working: a case that waits on a fixed time instead of
# on what the game shows or writes fails here first.
#
#     tools/busy_suite.sh [BUILD_DIR] [RUNS] [CPUS] [CTEST ARGUMENTS...]
#
# Defaults: build, 5 runs, processors 0,1, `-L e2e`. Prints one line per
# run (passed or failed, seconds) and the counts; exit status 1 if any run
# failed. Not part of the suite: five runs take the better part of an hour.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
runs="${2:-5}"
cpus="${3:-0,1}"
shift $(( $# < 3 ? $# : 3 ))
filter=("$@")
[ ${#filter[@]} -eq 0 ] && filter=(-L e2e)
jobs=$(( $(tr ',' '\n' <<<"$cpus" | wc -l) ))

# The busy loop: one shell spinning on the same processors for the whole
# time, ended by its own process id when this script ends.
taskset -c "$cpus" bash -c 'while :; do :; done' &
spinner=$!
trap 'kill "$spinner" 2>/dev/null || true' EXIT

passes=0
for run in $(seq 1 "$runs"); do
  log="$build/busy-suite-$run.log"
  began=$(date +%s)
  if (cd "$build" && taskset -c "$cpus" ctest --output-on-failure -j"$jobs" "${filter[@]}") >"$log" 2>&1; then
    result=passed
    passes=$((passes + 1))
  else
    result=FAILED
  fi
  ended=$(date +%s)
  summary=$(grep -E "tests passed|tests failed" "$log" | tail -1)
  echo "run $run: $result in $((ended - began)) s ($summary; log $log)"
  [ "$result" = passed ] || grep -E "^\s+[0-9]+ - .*\((Failed|Timeout|SEGFAULT|Not Run)" "$log" || true
done
echo "$passes of $runs runs passed on processors $cpus with a busy loop beside them"
[ "$passes" -eq "$runs" ]
