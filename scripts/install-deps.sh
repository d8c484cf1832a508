#!/usr/bin/env bash
# Installs the Debian packages the game, its tools and its tests need,
# skipping the ones already there.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  liballegro4-dev liballeggl4-dev libdumb1-dev libaldmb1-dev
  libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri
  libgtest-dev libbenchmark-dev
  libfreetype-dev fonts-dejavu-core openmpt123
  libxtst-dev python3
  # ALSA, for the test that hears the soundtrack through its file plugin.
  libasound2
)
# Programs the tests and tools run: the X server and xvfb-run's xauth,
# xdotool for key and pointer events, xwd (x11-apps) for screenshots,
# xmessage (x11-utils) for the game's message boxes, GNU time for the
# start-up benchmark's peak memory, valgrind for tests/valgrind/run.sh,
# setxkbmap (x11-xkb-utils) for the case that plays on an AZERTY layout.
packages+=(xvfb xauth xdotool x11-apps x11-utils time valgrind x11-xkb-utils)
# libFuzzer and the sanitizers, for fuzz/run.sh.
packages+=(clang libclang-rt-14-dev)
# Installing and packaging (dist/): zlib for the icons gen_art writes, the
# desktop's validators for the menu entry and the metainfo, what CPack's
# Debian package needs (dpkg-shlibdeps from dpkg-dev, file), lintian, and
# man for the manual page's check.
packages+=(zlib1g-dev desktop-file-utils appstream dpkg-dev file lintian man-db)
# The static analysers (scripts/analyse.sh); debhelper, build-essential
# (dpkg-buildpackage demands it) and xz for the tarball, which build the
# Debian package from debian/ (scripts/deb-build.sh).
packages+=(cppcheck clang-tidy debhelper build-essential xz-utils)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
