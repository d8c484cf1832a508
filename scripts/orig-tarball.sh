#!/usr/bin/env bash
# Makes the upstream tarball the Debian source package is built from,
# straight from the repository: the committed tree of REF (default HEAD),
# without debian/, as virus-<version>/ in virus_<version>.orig.tar.xz.
# git archive gives every file the commit's time, so the same commit gives
# the same bytes.
#   scripts/orig-tarball.sh [OUTDIR [REF]]     default OUTDIR ..
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-..}
ref=${2:-HEAD}
# The upstream version: debian/changelog's without the Debian revision.
version=$(git show "$ref:debian/changelog" | sed -n '1s/^[^(]*(\([^)-]*\)-[^)]*).*/\1/p')
[ -n "$version" ] || { echo "no version in debian/changelog at $ref" >&2; exit 1; }
mkdir -p "$out"
tarball="$out/virus_$version.orig.tar.xz"
git archive --format=tar --prefix="virus-$version/" "$ref" -- . ':(exclude)debian' | xz -6 -T1 > "$tarball"
echo "$tarball"
