#!/bin/sh
# Regenerates data/ (and the desktop's icons) into a scratch folder and
# demands byte-identical files, so the committed files always match their
# generators.
#   regenerate_test.sh BINDIR DATADIR [ICONDIR]
set -eu
bin=$1
data=$2
icons=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/data" "$tmp/icons"
"$here/../make_data.sh" "$bin" "$tmp/data"
status=0
# Every generated file is committed as generated, and nothing else is
# committed beside them (hand-kept files excepted).
compare() {
    made=$1
    kept=$2
    for f in "$made"/*; do
        name=$(basename "$f")
        if [ ! -f "$kept/$name" ]; then
            echo "missing from $kept: $name"
            status=1
        elif ! cmp -s "$f" "$kept/$name"; then
            echo "differs from its generator: $kept/$name"
            status=1
        fi
    done
    for f in "$kept"/*; do
        name=$(basename "$f")
        case "$name" in *LICENSE*|README*) continue ;; esac
        if [ ! -f "$made/$name" ]; then
            echo "not made by any generator: $kept/$name"
            status=1
        fi
    done
}
compare "$tmp/data" "$data"
checked="data/ matches its generators ($(ls "$tmp/data" | wc -l) files)"
if [ -n "$icons" ]; then
    "$bin/gen_art" --icons "$tmp/icons"
    compare "$tmp/icons" "$icons"
    checked="$checked, and the icons ($(ls "$tmp/icons" | wc -l) files)"
fi
[ $status -eq 0 ] && echo "$checked"
exit $status
