#!/usr/bin/env bash
# Builds the Debian source and binary packages from the committed tree of
# REF (default HEAD) in OUTDIR (default build-deb/), then runs lintian on
# the .changes (its .dsc and .deb files with it) and fails on an error or a
# warning. What CI runs; scripts/debian-check.sh builds in a clean chroot
# and tests the package further.
#   scripts/deb-build.sh [OUTDIR [REF]]
# Needs the Build-Depends of debian/control, dpkg-dev and lintian.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build-deb}")
ref=${2:-HEAD}
rm -rf "$out"
mkdir -p "$out"
tarball=$(scripts/orig-tarball.sh "$out" "$ref")
tree="$out/$(basename "$tarball" .orig.tar.xz | tr _ -)"
tar -C "$out" -xf "$tarball"
git archive --format=tar "$ref" debian | tar -C "$tree" -xf -
# Debian's build flags and parallel build as dpkg-buildpackage sets them.
(cd "$tree" && DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-parallel=$(nproc)}" \
  dpkg-buildpackage -us -uc > "$out/build.log" 2>&1) || { tail -50 "$out/build.log"; exit 1; }
changes=$(ls "$out"/virus_*.changes)
echo "built: $(cd "$out" && ls ./*.dsc ./*.deb | tr '\n' ' ')"
lintian --pedantic -I --fail-on error,warning "$changes"
echo "lintian: no errors or warnings"
