#!/bin/sh
# Regenerates data/ into a scratch folder and demands byte-identical files,
# so the committed data always matches its generators.
#   regenerate_test.sh BINDIR DATADIR
set -eu
bin=$1
data=$2
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$here/../make_data.sh" "$bin" "$tmp"
status=0
for f in "$tmp"/*; do
    name=$(basename "$f")
    if [ ! -f "$data/$name" ]; then
        echo "missing from data/: $name"
        status=1
    elif ! cmp -s "$f" "$data/$name"; then
        echo "differs from its generator: data/$name"
        status=1
    fi
done
# Nothing generated may be left over in data/ either (hand-kept files excepted).
for f in "$data"/*; do
    name=$(basename "$f")
    case "$name" in *LICENSE*|README*) continue ;; esac
    if [ ! -f "$tmp/$name" ]; then
        echo "not made by any generator: data/$name"
        status=1
    fi
done
[ $status -eq 0 ] && echo "data/ matches its generators ($(ls "$tmp" | wc -l) files)"
exit $status
