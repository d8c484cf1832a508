#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for SECONDS, one after
# the other at the lowest priority, starting from the seed corpora in
# fuzz/corpus/<target>/. What the fuzzers find goes to build-fuzz/:
#   corpus/<target>/     inputs that reached new code (the seeds stay as they are)
#   artifacts/<target>/  crashes, hangs (timeouts) and out-of-memory inputs
#   logs/<target>.log    libFuzzer's output, ending with its statistics
#
#   fuzz/run.sh SECONDS [TARGET...]      targets: font map texture anim manifest settings demo
#
# Add every artifact as a regression case to the test suite, fix, and run
# again. Results are kept in docs/robustness.md.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:?usage: fuzz/run.sh SECONDS [TARGET...]}"
shift
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(font map texture anim manifest settings demo)
out="$root/build-fuzz"

CC=clang CXX=clang++ cmake -S "$root/fuzz" -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$out" -j2 > /dev/null

# A folder of this run's own for the files the targets write, so that two
# runs side by side never remove each other's.
mkdir -p "$out"
tmp="$(mktemp -d "$out/tmp.XXXXXX")"
for t in "${targets[@]}"; do
  mkdir -p "$out/corpus/$t" "$out/artifacts/$t" "$out/logs"
  # Allegro's own loaders keep memory on some failure paths; those leaks are
  # not ours to mend (fuzz/lsan.supp).
  TMPDIR="$tmp" LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp" \
    nice -n 19 "$out/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$out/artifacts/$t/" \
      "$out/corpus/$t" "$root/fuzz/corpus/$t" > "$out/logs/$t.log" 2>&1 || true
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$out/logs/$t.log" | grep -o '[0-9]*$' || echo "?")
  cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$out/logs/$t.log" | tail -1 || true)
  found=$(find "$out/artifacts/$t" -type f | wc -l)
  echo "$t: $runs executions, $cov, $found artifacts"
done
rm -rf "$tmp"
