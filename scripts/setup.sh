#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is
# missing, and says which before it asks for them.
#   scripts/setup.sh          everything scripts/test needs
#   scripts/setup.sh build    only what building the program and the demo needs
set -euo pipefail
# libncurses-dev provides the terminfo library (tinfo); pkg-config finds it.
packages=(cmake ninja-build g++ pkg-config libncurses-dev)
if [ "${1:-}" != build ]; then
  # The terminal emulator library the wire benchmark replays its floors in.
  packages+=(libvterm-dev)
  # GoogleTest, the terminal tests' tools (tmux, pgrep, setpriv, setsid), the
  # second compiler, the manual pages' linter, the Debian packages' tools
  # (dpkg-dev for dpkg-shlibdeps and dpkg-buildflags, lintian).
  packages+=(libgtest-dev tmux procps util-linux clang mandoc man-db dpkg-dev lintian)
  # libvterm, the reference terminal the tests read the device's bytes into.
  packages+=(libvterm-dev)
  # A real xterm on a virtual X display, for what only xterm itself shows
  # (its title stack): xterm, Xvfb and xdotool to type at it and read its
  # window title.
  packages+=(xterm xvfb xdotool)
  # The Windows build: the MinGW-w64 cross compiler, GoogleTest's sources to
  # build for it, and Wine to run its programs and tests.
  packages+=(g++-mingw-w64-x86-64-posix googletest wine wine64)
  # Wine's window console on the virtual X display too, its window resized
  # from outside and measured with xwininfo (the Windows console's resize test).
  packages+=(x11-utils)
  # The macOS cross build: file checks what it made (scripts/cross-macos).
  packages+=(file)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# The macOS cross build's zig comes from npm: Debian's, unless an npm is
# there already (a Node.js that carries its own).
if [ "${1:-}" != build ] && ! command -v npm >/dev/null; then
  missing+=(npm)
fi
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "setup: installing the Debian packages ${missing[*]}${sudo:+ (with sudo)}" >&2
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
