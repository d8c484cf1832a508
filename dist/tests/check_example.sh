#!/bin/sh
# The example level list and maps installed for level makers: made from
# their sources by the map generator as committed, and, copied into a copy
# of the game's data as the README says, free of the map checker's errors
# and warnings and finished by the automatic player on every seed.
#   check_example.sh TOOLSDIR EXAMPLEDIR DATADIR
set -eu
tools=$1 example=$2 data=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/made"
"$tools/gen_maps" "$example/src" "$work/made"
for name in level.txt first.bmp second.bmp; do
    cmp "$work/made/$name" "$example/$name" || { echo "FAIL: $name differs from what its source makes"; exit 1; }
done
mkdir "$work/copy"
cp -r "$data" "$work/copy/data"
cp "$example/level.txt" "$example/first.bmp" "$example/second.bmp" "$work/copy/data/"
cd "$work/copy"
out=$("$tools/mapcheck" data/level.txt) || { echo "FAIL: mapcheck: $out"; exit 1; }
[ "$out" = "no problems found" ] || { echo "FAIL: mapcheck: $out"; exit 1; }
"$tools/autoplay" --no-slack --seeds 5 --min-finished 100 data/level.txt > autoplay.md ||
    { cat autoplay.md; echo "FAIL: the automatic player does not finish every example map"; exit 1; }
grep -c "| 5/5 |" autoplay.md | grep -qx 2 || { cat autoplay.md; echo "FAIL: not both maps in the results"; exit 1; }
echo "the example's maps are made from their sources, pass mapcheck and are finished on every seed"
