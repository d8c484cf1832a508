#!/usr/bin/env bash
# Proves the Debian package the way Debian proves packages, on a fresh
# minimal Debian 12 (debootstrap --variant=minbase bookworm), as root:
#
#   1. build   dpkg-buildpackage -us -uc in the chroot with only the
#              Build-Depends installed (apt-get build-dep on the .dsc),
#              as an ordinary user
#   2. lintian --pedantic -I on the chroot's .dsc, .changes and .deb
#   3. again   a second build as another user, in another folder, with
#              another time zone, locale, umask and parallelism, and the
#              clock a year and a half ahead (faketime): the .deb files
#              must be identical
#   4. autopkgtest  debian/tests/ on the built packages, in a fresh chroot
#   5. piuparts     install, remove and purge in a fresh chroot: nothing
#              may be left behind
#
#   scripts/debian-check.sh [WORKDIR]        default build-debian-check
#
# BASE=DIR reuses a chroot debootstrapped before (it is copied, never
# changed); MIRROR=URL picks the mirror. The packages come from the
# committed tree (scripts/deb-build.sh). Each step's log is in WORKDIR.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(realpath -m "${1:-build-debian-check}")
mirror=${MIRROR:-http://deb.debian.org/debian}
[ "$(id -u)" -eq 0 ] || { echo "debian-check.sh needs root (chroots, debootstrap)" >&2; exit 2; }
mkdir -p "$work"
step() { printf '\n== %s\n' "$*"; }

mounted=()
cleanup() {
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" 2>/dev/null || true; done
}
trap cleanup EXIT
# A fresh chroot in $1, copied from the base, with /proc and /dev/pts.
fresh() {
  rm -rf "$1"
  cp -a "$base" "$1"
  mount -t proc proc "$1/proc" && mounted+=("$1/proc")
  mount --bind /dev/pts "$1/dev/pts" && mounted+=("$1/dev/pts")
  cp /etc/resolv.conf "$1/etc/resolv.conf"
}
in_root() { local root=$1; shift; chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root "$@"; }

step "base: minimal Debian 12"
base=${BASE:-$work/base}
if [ ! -x "$base/bin/sh" ]; then
  debootstrap --variant=minbase bookworm "$base" "$mirror" > "$work/debootstrap.log" 2>&1 \
    || { tail -20 "$work/debootstrap.log"; exit 1; }
fi
echo "$base"

step "source package from the committed tree (and lintian on a build here)"
scripts/deb-build.sh "$work/host" > "$work/host.log" 2>&1 || { tail -30 "$work/host.log"; exit 1; }
tail -2 "$work/host.log"
dsc=$(ls "$work"/host/virus_*.dsc)

step "1. build in the chroot with only the Build-Depends"
root=$work/build-root
fresh "$root"
mkdir -p "$root/src"
cp "$dsc" "$work"/host/virus_*.orig.tar.xz "$work"/host/virus_*.debian.tar.xz "$root/src/"
in_root "$root" apt-get update -qq
in_root "$root" env DEBIAN_FRONTEND=noninteractive apt-get build-dep -y -qq --no-install-recommends \
  "/src/$(basename "$dsc")" > "$work/build-deps.log" 2>&1 || { tail -20 "$work/build-deps.log"; exit 1; }
in_root "$root" dpkg-query -W -f='${binary:Package}\n' > "$work/build-root-packages.txt"
echo "$(wc -l < "$work/build-root-packages.txt") packages installed in the build chroot"
build_as() {  # user, folder, umask, extra environment...
  local user=$1 dir=$2 mask=$3; shift 3
  in_root "$root" sh -c "id $user >/dev/null 2>&1 || useradd -m $user"
  in_root "$root" sh -c "rm -rf $dir && mkdir -p $dir && cp /src/* $dir/ && chown -R $user $dir"
  in_root "$root" su "$user" -s /bin/sh -c \
    "umask $mask && cd $dir && env $* dpkg-source -x $(basename "$dsc") tree > /dev/null && cd tree && env $* dpkg-buildpackage -us -uc"
}
build_as builder /home/builder/build 0022 LANG=C.UTF-8 TZ=UTC DEB_BUILD_OPTIONS=parallel=4 \
  > "$work/build1.log" 2>&1 || { tail -30 "$work/build1.log"; exit 1; }
mkdir -p "$work/first"
cp "$root"/home/builder/build/*.deb "$root"/home/builder/build/*.dsc "$root"/home/builder/build/*.changes \
   "$root"/home/builder/build/*.tar.xz "$root"/home/builder/build/*.buildinfo "$work/first/"
ls "$work/first"

step "2. lintian --pedantic -I"
status=0
lintian --pedantic -I --fail-on error,warning "$work"/first/*.changes "$work"/first/*.dsc "$work"/first/*.deb \
  > "$work/lintian.log" 2>&1 || status=$?
grep -v 'running with root privileges' "$work/lintian.log" > "$work/lintian-tags.log" || true
cat "$work/lintian-tags.log"
echo "lintian: exit $status, $(wc -l < "$work/lintian-tags.log") tags (overridden ones not shown)"
[ "$status" -eq 0 ] || exit 1

step "3. built again, varied: identical .deb files?"
in_root "$root" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends faketime \
  > "$work/faketime.log" 2>&1
build_as someone.else /var/tmp/a/much/longer/path/to/the/build 0002 \
  LC_ALL=C TZ=Pacific/Kiritimati DEB_BUILD_OPTIONS=parallel=1 \
  FAKETIME=+550d LD_PRELOAD=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1 \
  > "$work/build2.log" 2>&1 || { tail -30 "$work/build2.log"; exit 1; }
same=0
for deb in "$work"/first/*.deb; do
  again="$root/var/tmp/a/much/longer/path/to/the/build/$(basename "$deb")"
  if cmp -s "$deb" "$again"; then
    echo "identical: $(basename "$deb") ($(sha256sum < "$deb" | cut -c1-16))"
  else
    echo "DIFFERENT: $(basename "$deb")"
    same=1
  fi
done
[ "$same" -eq 0 ] || exit 1

step "4. autopkgtest"
testroot=$work/test-root
fresh "$testroot"
in_root "$testroot" apt-get update -qq
rm -rf "$work/autopkgtest"
set +e
autopkgtest --output-dir "$work/autopkgtest" "$work"/first/virus_*_amd64.deb "$work"/first/virus_*.dsc \
  -- chroot "$testroot" > "$work/autopkgtest.log" 2>&1
status=$?
set -e
sed -n '/@@@@ summary$/,/^autopkgtest/p' "$work/autopkgtest.log" | grep -v '^autopkgtest' 
[ "$status" -eq 0 ] || { tail -40 "$work/autopkgtest.log"; exit 1; }

step "5. piuparts: install, remove and purge"
tar -C "$base" -czf "$work/base.tgz" .
set +e
piuparts --basetgz "$work/base.tgz" --distribution bookworm --mirror "$mirror main" \
  --warn-on-others --tmpdir "$work" "$work"/first/virus_*_amd64.deb > "$work/piuparts.log" 2>&1
status=$?
set -e
grep -E ' (INFO: PASS|FAIL|ERROR)' "$work/piuparts.log" | grep -v DEBUG
[ "$status" -eq 0 ] || { tail -40 "$work/piuparts.log"; exit 1; }

step "all five passed; logs in $work"
