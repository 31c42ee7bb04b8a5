#!/usr/bin/env bash
# The package as a packager and a screen developer get it, run from CTest:
#   package_test.sh install    BUILD PREFIX
#   package_test.sh layout     PREFIX VERSION
#   package_test.sh pkg-config PREFIX WORK CXX SOURCE
#   package_test.sh demo       PREFIX WORK CXX GENERATOR DEMO_SOURCE
#   package_test.sh options    PROGRAM VERSION
set -euo pipefail
step="$1"
shift
fail() { echo "FAIL: $*" >&2; exit 1; }

case "$step" in
install)
  build="$1" prefix="$2"
  rm -rf "$prefix"
  cmake --install "$build" --prefix "$prefix"
  ;;

layout)
  prefix="$1" version="$2"
  for file in bin/varn-launcher share/man/man6/varn-launcher.6 \
      include/varn/console/console.h include/varn/testing/scripted_device.h include/varn/testing/window_fixture.h \
      include/varn/window/window.h include/varn/window/keys.h include/varn/window/scroll.h \
      include/varn/controls/list.h include/varn/controls/entry.h include/varn/controls/notice.h \
      include/varn/controls/file_picker.h \
      lib/libvarn-console.a lib/libvarn-window.a lib/libvarn-controls.a \
      lib/cmake/VarnToolkit/VarnToolkitConfig.cmake lib/cmake/VarnToolkit/VarnToolkitConfigVersion.cmake \
      lib/pkgconfig/varn-toolkit.pc lib/pkgconfig/varn-tty.pc lib/pkgconfig/varn-scripted.pc; do
    [ -f "$prefix/$file" ] || fail "$file is not installed"
  done
  [ -x "$prefix/bin/varn-launcher" ] || fail "bin/varn-launcher is not executable"
  # The terminal device's own header (curses, termios) stays inside.
  [ ! -e "$prefix/include/varn/console/tty.h" ] || fail "console/tty.h is installed"
  [ "$("$prefix/bin/varn-launcher" --version </dev/null)" = "varn-launcher $version" ] || fail "installed --version"
  grep -q "varn-launcher $version" "$prefix/share/man/man6/varn-launcher.6" || fail "manual page without the version"
  ;;

pkg-config)
  # A screen built with pkg-config alone, on each device: linked on the
  # terminal's, run on the scripted one.
  prefix="$1" work="$2" cxx="$3" source="$4"
  rm -rf "$work" && mkdir -p "$work"
  export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
  [ "$(pkg-config --modversion varn-toolkit)" = "$(pkg-config --modversion varn-tty)" ] || fail "versions differ"
  # shellcheck disable=SC2046
  "$cxx" -std=c++20 -Wall -Wextra -Werror "$source" -o "$work/screen_tty" $(pkg-config --cflags --libs varn-toolkit varn-tty)
  # shellcheck disable=SC2046
  "$cxx" -std=c++20 -Wall -Wextra -Werror -DSCRIPTED "$source" -o "$work/screen_scripted" \
    $(pkg-config --cflags --libs varn-toolkit varn-scripted)
  [ "$("$work/screen_scripted")" = "HELLO on the scripted console" ] || fail "the scripted screen"
  ;;

demo)
  # The demo package's programs, a separate project on the installed
  # toolkit through find_package, with its tests and warnings as errors.
  prefix="$1" work="$2" cxx="$3" generator="$4" source="$5"
  rm -rf "$work"
  cmake -S "$source" -B "$work" -G "$generator" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEMO_TESTS=ON \
    "-DCMAKE_CXX_FLAGS=-Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion -Werror"
  cmake --build "$work"
  for program in varn.exe select.exe mapgen.exe; do
    [ -x "$work/demo-package/$program" ] || fail "demo-package/$program was not built"
  done
  ;;

options)
  # --help and --version answer on standard output without a terminal:
  # standard input not one, no TERM, no controlling terminal.
  program="$1" version="$2"
  run() { setsid -w env -u TERM "$program" "$@" </dev/null 2>"$TMPDIR_ERR"; }
  TMPDIR_ERR=$(mktemp)
  trap 'rm -f "$TMPDIR_ERR"' EXIT
  out=$(run --help) || fail "--help exits $?"
  [ "$(head -n 1 <<<"$out")" = "Usage: varn-launcher [--help | --version]" ] || fail "--help: $out"
  grep -q "varn-launcher(6)" <<<"$out" || fail "--help names no manual page"
  [ ! -s "$TMPDIR_ERR" ] || fail "--help wrote on standard error"
  for args in "--version" "x --version --help" "-v --version"; do
    # shellcheck disable=SC2086
    out=$(run $args) || fail "$args exits $?"
    [ "$out" = "varn-launcher $version" ] || fail "$args: $out"
  done
  out=$(run -- --help) && fail "-- --help ran without a terminal"
  [ -z "$out" ] || fail "-- --help wrote on standard output: $out"
  # An answer that cannot be written: status 1 and the reason in one line.
  for args in "--help" "--version"; do
    status=0
    setsid -w env -u TERM "$program" "$args" </dev/null >/dev/full 2>"$TMPDIR_ERR" || status=$?
    [ "$status" = 1 ] || fail "$args >/dev/full exits $status"
    [ "$(cat "$TMPDIR_ERR")" = "varn-launcher: cannot write to standard output: No space left on device" ] ||
      fail "$args >/dev/full: $(cat "$TMPDIR_ERR")"
  done
  ;;

*)
  fail "unknown step $step"
  ;;
esac
