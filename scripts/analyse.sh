#!/usr/bin/env bash
# Static analysis of the game and its tools (src/ and tools/): cppcheck,
# clang-tidy's analyser and bug-prone checks (.clang-tidy), and GCC's
# -fanalyzer. Any finding fails. A finding is mended, or silenced where it
# stands with its reason on the same line:
#   // NOLINT(check-name): why          (clang-tidy)
#   // cppcheck-suppress id // why      (cppcheck, on the line before)
#
#   scripts/analyse.sh [BUILD_DIR]     default build-analyse; JOBS=N to limit
#
# Only configures BUILD_DIR (for its compile_commands.json): nothing is
# built. The logs are BUILD_DIR/analyse/{cppcheck,clang-tidy,gcc-analyzer}.log.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build-analyse}
jobs=${JOBS:-$(nproc)}
out=$build/analyse
mkdir -p "$out"

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
  > "$out/configure.log" 2>&1 || { cat "$out/configure.log"; exit 2; }

# The translation units of src/ and tools/, not the tests' or benchmarks'.
python3 - "$build/compile_commands.json" "$root" "$out/compile_commands.json" <<'EOF'
import json, sys
units, root, dest = sys.argv[1], sys.argv[2].rstrip("/") + "/", sys.argv[3]
kept = [u for u in json.load(open(units)) if u["file"].startswith((root + "src/", root + "tools/"))]
json.dump(kept, open(dest, "w"), indent=1)
print("%d translation units of src/ and tools/" % len(kept))
EOF

failed=0
report() {  # name, findings, seconds
  if [ "$2" -eq 0 ]; then
    printf '%-13s no findings (%d s)\n' "$1:" "$3"
  else
    printf '%-13s %d findings (%d s), in %s:\n' "$1:" "$2" "$3" "$4"
    grep -E "$5" "$4" | sort -u | sed "s|$root/||" | head -50
    failed=1
  fi
}

# cppcheck: its errors, warnings and portability and performance notes.
# Allegro's END_OF_FUNCTION marks the end of an interrupt handler for DOS
# builds and expands to nothing here.
start=$SECONDS
cppcheck -j "$jobs" --project="$out/compile_commands.json" --quiet --inline-suppr \
  --enable=warning,portability,performance --library=googletest \
  '-DEND_OF_FUNCTION(x)=' '-DEND_OF_STATIC_FUNCTION(x)=' \
  --template='{file}:{line}:{column}: {severity}: {message} [{id}]' --error-exitcode=1 \
  > "$out/cppcheck.log" 2>&1
status=$?
found=$(grep -cE '^[^ ]+:[0-9]+:[0-9]+: ' "$out/cppcheck.log")
[ "$status" -ne 0 ] && [ "$found" -eq 0 ] && found=1
report cppcheck "$found" $((SECONDS - start)) "$out/cppcheck.log" '^[^ ]+:[0-9]+:[0-9]+: |error'

# clang-tidy with the checks of .clang-tidy, warnings as errors.
start=$SECONDS
run-clang-tidy -quiet -p "$out" -j "$jobs" "$root/src/" "$root/tools/" 2>&1 \
  | sed 's/\x1b\[[0-9;]*m//g' > "$out/clang-tidy.log"
found=$(grep -E '^[^ ]+:[0-9]+:[0-9]+: (warning|error): ' "$out/clang-tidy.log" | sort -u | wc -l)
report clang-tidy "$found" $((SECONDS - start)) "$out/clang-tidy.log" '^[^ ]+:[0-9]+:[0-9]+: (warning|error): '

# GCC's analyser, compiling each unit once more with -fanalyzer and
# writing nothing. GCC 12 does not yet model C++ (its constructors,
# std::string, std::function, an operator new that throws), and on C++
# these five reports are its known false positives; what stays on
# (double free, use after free, leaked or twice-closed FILE*, a free of
# what was not allocated, shifts out of range...) holds for C++ too.
start=$SECONDS
python3 - "$out/compile_commands.json" > "$out/gcc-analyzer.cmds" <<'EOF'
import json, shlex, sys
for unit in json.load(open(sys.argv[1])):
    words = shlex.split(unit["command"])
    words[words.index("-o") + 1] = "/dev/null"
    words = [w for w in words if w not in ("-O2", "-O3", "-g")] + [
        "-O0", "-fanalyzer",
        "-Wno-analyzer-use-of-uninitialized-value", "-Wno-analyzer-malloc-leak",
        "-Wno-analyzer-null-dereference", "-Wno-analyzer-possible-null-dereference",
        "-Wno-analyzer-possible-null-argument"]
    print("cd %s && %s" % (shlex.quote(unit["directory"]), " ".join(shlex.quote(w) for w in words)))
EOF
tr '\n' '\0' < "$out/gcc-analyzer.cmds" | xargs -0 -n1 -P "$jobs" sh -c 'eval "$1" || echo "failed: $1"' unit \
  > "$out/gcc-analyzer.log" 2>&1
found=$(grep -cE '^[^ ]+:[0-9]+:[0-9]+: (warning|error): |^failed: ' "$out/gcc-analyzer.log")
report gcc-analyzer "$found" $((SECONDS - start)) "$out/gcc-analyzer.log" '^[^ ]+:[0-9]+:[0-9]+: (warning|error): |^failed: '

exit $failed
