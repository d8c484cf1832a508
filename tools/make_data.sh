#!/bin/sh
# Regenerates every data file of the game into OUTDIR.
#   tools/make_data.sh BINDIR OUTDIR
# BINDIR holds the built generators (the tools build directory).
set -eu
if [ $# -ne 2 ]; then
    echo "usage: $0 BINDIR OUTDIR" >&2
    exit 2
fi
bin=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
"$bin/gen_art" "$out"
"$bin/gen_maps" "$here/maps" "$out"
"$bin/gen_sound" "$out"
"$bin/gen_music" "$out"
"$bin/gen_font" "$out"
# The par times come from the automatic player on the maps just made, run
# from the folder that holds them (the level list's names start "data/").
if [ -x "$bin/autoplay" ] && [ "$(basename "$out")" = data ]; then
    (cd "$out/.." && "$bin/autoplay" --par data/level.txt) > "$out/par.txt.new"
    mv "$out/par.txt.new" "$out/par.txt"
fi
