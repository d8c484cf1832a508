#!/usr/bin/env bash
# Installs the Debian packages that are missing for what the user wants:
#
#     scripts/install-deps.sh play    building the game and playing it
#     scripts/install-deps.sh test    that, and the tools, the tests, the
#                                     fuzzers and the packaging (the default)
#
# As root it runs apt-get itself, otherwise through sudo. Where neither can
# be done (a normal user on a system without sudo) it changes nothing,
# prints the apt-get line to run as root, and fails.
set -euo pipefail

what="${1:-test}"
# The compiler and build tools, the libraries the game is built on (the GL
# and GLU headers alone: libgl1-mesa-dev would add EGL's and GLES's),
# Mesa's software renderer for machines without a GL driver of their own,
# and xmessage (x11-utils), which shows the game's message boxes, the end
# of the game's among them.
packages=(
  cmake g++ make pkg-config
  liballegro4-dev liballeggl4-dev libdumb1-dev libaldmb1-dev
  libgl-dev libglu1-mesa-dev libgl1-mesa-dri
  # XInput 2, for the raw pointer motion read in play.
  libxi-dev
  x11-utils
)
case "$what" in
  play) ;;
  test)
    # The unit tests and benchmarks, the font and music generators and
    # their checks, XTEST for the end-to-end helper, and Python for the
    # end-to-end harness.
    packages+=(libgtest-dev libbenchmark-dev libfreetype-dev fonts-dejavu-core openmpt123 libxtst-dev python3)
    # ALSA, for the test that hears the soundtrack through its file plugin.
    packages+=(libasound2)
    # Programs the tests and tools run: the X server and xvfb-run's xauth,
    # xdotool for key and pointer events, xwd (x11-apps) for screenshots,
    # GNU time for the start-up benchmark's peak memory, valgrind for
    # tests/valgrind/run.sh, setxkbmap (x11-xkb-utils) for the case that
    # plays on an AZERTY layout.
    packages+=(xvfb xauth xdotool x11-apps time valgrind x11-xkb-utils)
    # libFuzzer and the sanitizers, for fuzz/run.sh.
    packages+=(clang libclang-rt-14-dev)
    # Installing and packaging (dist/, debian/): zlib for the icons gen_art
    # writes, the desktop's validators for the menu entry and the metainfo,
    # dpkg-dev, file, lintian, and man for the manual page's check.
    packages+=(zlib1g-dev desktop-file-utils appstream dpkg-dev file lintian man-db)
    # The static analysers (scripts/analyse.sh); debhelper, build-essential
    # (dpkg-buildpackage demands it), and git and xz for the tarball, which
    # build the Debian package from debian/ (scripts/deb-build.sh).
    packages+=(cppcheck clang-tidy debhelper build-essential git xz-utils)
    ;;
  *)
    echo "usage: $0 [play|test]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

install_line="apt-get update && apt-get install --no-install-recommends ${missing[*]}"
tell_root() {
  {
    echo "These Debian packages are missing: ${missing[*]}"
    echo "$1"
    echo "Run this as root (for example after su -), then the same command again:"
    echo
    echo "    $install_line"
    echo
  } >&2
  exit 1
}

if [ "$(id -u)" -eq 0 ]; then
  run=()
elif command -v sudo >/dev/null 2>&1; then
  run=(sudo)
else
  tell_root "You are not root and there is no sudo here, so they cannot be installed now: nothing was changed."
fi

echo "Installing: ${missing[*]}"
if ! "${run[@]}" apt-get update -qq ||
   ! "${run[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"; then
  tell_root "apt-get could not install them."
fi
