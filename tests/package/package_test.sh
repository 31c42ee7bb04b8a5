#!/usr/bin/env bash
# The package as a packager and a screen developer get it, run from CTest:
#   package_test.sh install    BUILD PREFIX
#   package_test.sh layout     PREFIX VERSION CXX
#   package_test.sh uninstall  BUILD PREFIX
#   package_test.sh pkg-config PREFIX WORK CXX SOURCE
#   package_test.sh find-package PREFIX WORK CXX GENERATOR PROJECT SOURCE VERSION
#   package_test.sh readme     README WORK SCORES
#   package_test.sh examples   PREFIX WORK CXX GENERATOR
#   package_test.sh links      PREFIX WORK CXX GENERATOR PROJECT SCREEN NAMESAKE
#   package_test.sh demo       PREFIX WORK CXX GENERATOR DEMO_SOURCE
#   package_test.sh debs       SOURCE WORK CXX GENERATOR VERSION LISTS SCREEN LINTIAN
#   package_test.sh pages      PAGES_DIR HEADER...
#   package_test.sh man-names  PREFIX WORK
#   package_test.sh options    PROGRAM VERSION
#   package_test.sh windows-kit ZIP WORK GENERATOR DEMO_SOURCE TOOLCHAIN
set -euo pipefail
step="$1"
shift
fail() { echo "FAIL: $*" >&2; exit 1; }

case "$step" in
windows-kit)
  # The Windows developer's zip as one unpacks it: a Windows layout (static
  # libraries, no symbolic links, no manual pages), and the demo package
  # built against its CMake package with the MinGW-w64 toolchain.
  zip="$1" work="$2" generator="$3" demo="$4" toolchain="$5"
  rm -rf "$work"
  mkdir -p "$work"
  (cd "$work" && cmake -E tar xf "$zip")
  kit=$(echo "$work"/varn-toolkit-*-windows-x86_64)
  [ -d "$kit" ] || fail "no varn-toolkit-*-windows-x86_64 folder in $zip"
  for file in include/varn/console/console.h include/varn/testing/scripted_device.h include/varn/version.h \
      lib/libvarn-toolkit.a lib/libvarn-windows-console.a lib/libvarn-scripted.a \
      lib/cmake/VarnToolkit/VarnToolkitConfig.cmake COPYRIGHT.txt; do
    [ -f "$kit/$file" ] || fail "$file missing from the Windows developer's zip"
  done
  [ -z "$(find "$kit" -type l)" ] || fail "symbolic links in the Windows developer's zip: $(find "$kit" -type l)"
  [ -z "$(find "$kit" -name '*.[0-9]' -o -name '*.so*' -o -name '*.pc')" ] || fail "Unix files in the Windows zip"
  cmake -S "$demo" -B "$work/demo" -G "$generator" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DVarnToolkit_DIR="$kit/lib/cmake/VarnToolkit" >/dev/null
  cmake --build "$work/demo" >/dev/null
  for program in varn select mapgen; do
    file -b "$work/demo/demo-package/$program.exe" | grep -q "^PE32+ executable (console) x86-64" ||
      fail "$program.exe is no Windows console program"
  done
  ;;

install)
  build="$1" prefix="$2"
  rm -rf "$prefix"
  cmake --install "$build" --prefix "$prefix"
  ;;

layout)
  # What a packager and a screen's developer find in the prefix: the program
  # and its pages, the demo package, the headers, the libraries (no loose
  # objects), the CMake package and pkg-config files, all of one version.
  prefix="$1" version="$2" cxx="$3"
  for file in bin/varn-launcher share/man/man6/varn-launcher.6 share/man/man3/varn-toolkit.3 \
      include/varn/version.h include/varn/console/console.h include/varn/window/window.h \
      include/varn/window/keys.h include/varn/controls/notice.h \
      include/varn/testing/scripted_device.h include/varn/testing/window_fixture.h \
      lib/libvarn-toolkit.a lib/libvarn-tty.a lib/libvarn-scripted.a \
      lib/cmake/VarnToolkit/VarnToolkitConfig.cmake lib/cmake/VarnToolkit/VarnToolkitConfigVersion.cmake \
      lib/pkgconfig/varn-toolkit.pc lib/pkgconfig/varn-tty.pc lib/pkgconfig/varn-scripted.pc \
      share/games/varn-launcher/RIVER.SCE share/games/varn-launcher/oldgame.gme; do
    [ -f "$prefix/$file" ] || fail "$file is not installed"
  done
  [ -x "$prefix/bin/varn-launcher" ] || fail "bin/varn-launcher is not executable"
  # The terminal device's own header (curses, termios) stays inside.
  [ ! -e "$prefix/include/varn/console/tty.h" ] && [ ! -e "$prefix/include/devices" ] || fail "a device's private header is installed"
  loose=$(find "$prefix" -name '*.o' -o -name '*.obj')
  [ -z "$loose" ] || fail "object files installed: $loose"
  # The shared library: its SONAME, the development link to it.
  [ -L "$prefix/lib/libvarn-toolkit.so" ] || fail "lib/libvarn-toolkit.so is not a link"
  [ -f "$prefix/lib/libvarn-toolkit.so.0" ] || fail "lib/libvarn-toolkit.so.0 is not installed"
  soname=$(readelf -d "$prefix/lib/libvarn-toolkit.so" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')
  [ "$soname" = libvarn-toolkit.so.0 ] || fail "SONAME $soname"
  # One version everywhere: the program, its page, the header, the packages.
  [ "$("$prefix/bin/varn-launcher" --version </dev/null)" = "varn-launcher $version" ] || fail "installed --version"
  grep -q "varn-launcher $version" "$prefix/share/man/man6/varn-launcher.6" || fail "manual page without the version"
  grep -q "^#define VARN_TOOLKIT_VERSION \"$version\"$" "$prefix/include/varn/version.h" || fail "version.h"
  for pc in varn-toolkit varn-tty varn-scripted; do
    [ "$(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --modversion $pc)" = "$version" ] || fail "$pc.pc version"
  done
  grep -q "set(PACKAGE_VERSION \"$version\")" "$prefix/lib/cmake/VarnToolkit/VarnToolkitConfigVersion.cmake" ||
    fail "CMake package version"
  # The demo package is ready to play in: its programs run from there.
  for program in varn.exe select.exe mapgen.exe; do
    [ -x "$prefix/share/games/varn-launcher/$program" ] || fail "demo package: $program does not run from there"
    [ -L "$prefix/share/games/varn-launcher/$program" ] || fail "demo package: $program is a program file in share/"
  done
  # Every public header compiles alone with only <prefix>/include on the path.
  headers=0
  while IFS= read -r header; do
    name=${header#"$prefix/include/"}
    printf '#include <%s>\n' "$name" |
      "$cxx" -std=c++20 -Wall -Wextra -Wpedantic -Werror -fsyntax-only -I"$prefix/include" -x c++ - ||
      fail "<$name> does not compile alone"
    # Beside <curses.h>, before it and after: every header but the key names,
    # which refuse it, saying why, in both orders.
    for first in curses toolkit; do
      if [ $first = curses ]; then lines="#include <curses.h>\n#include <$name>\n"
      else lines="#include <$name>\n#include <curses.h>\n"; fi
      # shellcheck disable=SC2059
      if out=$(printf "$lines" | "$cxx" -std=c++20 -Wall -Werror -fsyntax-only -I"$prefix/include" -x c++ - 2>&1); then
        [ "$name" != varn/window/keys.h ] || fail "<$name> beside <curses.h> ($first first) compiles"
      else
        [ "$name" = varn/window/keys.h ] || fail "<$name> beside <curses.h> ($first first): $out"
        # One error, which says why (the #error, or the poisoned name).
        [ "$(grep -c 'error:' <<<"$out")" = 1 ] && grep -qE 'keys.h> after <curses.h>: curses defines|poisoned' <<<"$out" ||
          fail "<$name> beside <curses.h> ($first first) fails without saying why: $out"
      fi
    done
    headers=$((headers + 1))
  done < <(find "$prefix/include/varn" -name '*.h' | sort)
  [ "$headers" -ge 16 ] || fail "only $headers headers"
  ;;

uninstall)
  # make uninstall takes away what the install put in place, and nothing else.
  build="$1" prefix="$2"
  rm -rf "$prefix" && mkdir -p "$prefix/share/man/man1" && touch "$prefix/share/man/man1/other.1"
  cmake --install "$build" --prefix "$prefix" >/dev/null
  cmake --build "$build" --target uninstall >/dev/null
  left=$(cd "$prefix" && find . -type f -o -type l | sort)
  [ "$left" = ./share/man/man1/other.1 ] || fail "left after uninstall: $left"
  for folder in include/varn share/doc/libvarn-toolkit-dev; do
    [ ! -e "$prefix/$folder" ] || fail "$folder left after uninstall"
  done
  rm -rf "$prefix"
  ;;

pkg-config)
  # A screen built with pkg-config alone, on each device, the device's flags
  # before the toolkit's and after, on the shared library (with --as-needed,
  # as some distributions link by default) and (-Bstatic) on the static one:
  # linked on the terminal's, run on the scripted one.
  prefix="$1" work="$2" cxx="$3" source="$4"
  rm -rf "$work" && mkdir -p "$work"
  export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
  flags=(-std=c++20 -Wall -Wextra -Werror)
  for library in shared static; do
    for order in toolkit-first device-first; do
      for device in tty scripted; do
        toolkit=$(pkg-config --libs varn-toolkit)
        device_libs=$(pkg-config --libs varn-$device)
        if [ "$order" = toolkit-first ]; then libs="$toolkit $device_libs"; else libs="$device_libs $toolkit"; fi
        if [ "$library" = static ]; then libs="-Wl,-Bstatic $libs -Wl,-Bdynamic"; else libs="-Wl,--as-needed -Wl,-rpath,$prefix/lib $libs"; fi
        program="$work/screen_${device}_${library}_$order"
        define=""
        [ "$device" = scripted ] && define=-DSCRIPTED
        # shellcheck disable=SC2086
        "$cxx" "${flags[@]}" $define "$source" -o "$program" $(pkg-config --cflags varn-toolkit) $libs ||
          fail "$device, $library, $order: does not link"
        needed=$(readelf -d "$program" | grep -c 'NEEDED.*libvarn-toolkit' || true)
        [ "$needed" = "$([ "$library" = shared ] && echo 1 || echo 0)" ] || fail "$program: $needed NEEDED libvarn-toolkit"
        if [ "$device" = scripted ]; then
          out=$("$program") || fail "$program failed"
          [ "$out" = "HELLO on the scripted console; UNDER after it; toolkit $(pkg-config --modversion varn-toolkit), headers $(pkg-config --modversion varn-toolkit)" ] ||
            fail "$program: $out"
        fi
      done
    done
  done
  ;;

find-package)
  # The same screen through find_package, in both orders, shared and static.
  prefix="$1" work="$2" cxx="$3" generator="$4" project="$5" source="$6" version="$7"
  for library in shared static; do
    static=OFF
    [ "$library" = static ] && static=ON
    rm -rf "$work/$library"
    cmake -S "$project" -B "$work/$library" -G "$generator" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER="$cxx" \
      -DSCREEN_SOURCE="$source" -DVARN_TOOLKIT_STATIC=$static "-DCMAKE_CXX_FLAGS=-Wall -Wextra -Werror" >/dev/null
    cmake --build "$work/$library" >/dev/null || fail "$library: the build failed"
    for program in tty_toolkit_first tty_device_first scripted_toolkit_first scripted_device_first; do
      needed=$(readelf -d "$work/$library/$program" | grep -c 'NEEDED.*libvarn-toolkit' || true)
      [ "$needed" = "$([ "$library" = shared ] && echo 1 || echo 0)" ] || fail "$library/$program: $needed NEEDED libvarn-toolkit"
    done
    for program in scripted_toolkit_first scripted_device_first; do
      out=$("$work/$library/$program") || fail "$library/$program failed"
      [ "$out" = "HELLO on the scripted console; UNDER after it; toolkit $version, headers $version" ] ||
        fail "$library/$program: $out"
    done
  done
  ;;

links)
  # The links that must fail, and say why, in each way of linking: no
  # device (an undefined reference naming the two), two devices (a multiple
  # definition), a program's namesake of a toolkit function on the static
  # toolkit (a multiple definition of it). On the shared toolkit the
  # namesake program links, and scroll_list still waits through its own.
  prefix="$1" work="$2" cxx="$3" generator="$4" project="$5" screen="$6" namesake="$7"
  rm -rf "$work" && mkdir -p "$work"
  export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
  one_device='varn_link_one_console_device_varn_tty_or_varn_scripted'
  # must_fail WHAT EXPECTED COMMAND...: the command fails, its output holding EXPECTED.
  must_fail() {
    local what="$1" expected="$2" out
    shift 2
    if out=$("$@" 2>&1); then fail "$what: links"; fi
    grep -qF -- "$expected" <<<"$out" || fail "$what: fails without $expected: $out"
  }
  cflags=$(pkg-config --cflags varn-toolkit)
  tty=$(pkg-config --libs varn-tty) scripted=$(pkg-config --libs varn-scripted) toolkit=$(pkg-config --libs varn-toolkit)
  # The flags a plain command line gives for one device, as varn-device(3) says.
  plain_tty="-L$prefix/lib -Wl,--undefined=varn_tty_device -Wl,--whole-archive -lvarn-tty -Wl,--no-whole-archive"
  plain_scripted="-L$prefix/lib -Wl,--undefined=varn_scripted_device -Wl,--whole-archive -lvarn-scripted -Wl,--no-whole-archive"
  for library in shared static; do
    if [ "$library" = static ]; then before=-Wl,-Bstatic after=-Wl,-Bdynamic
    else before="-Wl,-rpath,$prefix/lib" after=""; fi
    # shellcheck disable=SC2086
    {
      must_fail "no device, $library" "undefined reference to \`$one_device'" \
        "$cxx" -std=c++20 "$screen" -o "$work/none" $cflags $before $toolkit $after
      for libs in "$(pkg-config --libs varn-tty varn-scripted)" "$(pkg-config --libs varn-scripted varn-tty)" \
          "$tty $scripted" "$scripted $toolkit $tty" "$plain_tty $plain_scripted $toolkit -ltinfo" \
          "$plain_scripted $plain_tty $toolkit -ltinfo"; do
        must_fail "two devices, $library: $libs" "multiple definition of \`$one_device'" \
          "$cxx" -std=c++20 "$screen" -o "$work/two" $cflags $before $libs $after
      done
      "$cxx" -std=c++20 "$screen" -DSCRIPTED -o "$work/plain" -I"$prefix/include" $before $plain_scripted \
        -L"$prefix/lib" -lvarn-toolkit $after || fail "$library: the plain command line of one device does not link"
      "$work/plain" >/dev/null || fail "$library: the plain command line's program failed"
    }
  done
  # shellcheck disable=SC2086
  "$cxx" -std=c++20 "$namesake" -o "$work/namesake" $cflags -Wl,-rpath,"$prefix/lib" $scripted ||
    fail "the namesake program does not link on the shared toolkit"
  out=$("$work/namesake") || fail "the namesake program failed"
  [ "$out" = "key 13, entry 1, colour 1E" ] || fail "the namesake replaced the toolkit's wait_key: $out"
  # shellcheck disable=SC2086
  must_fail "namesake, static" "multiple definition of \`varn::wait_key()'" \
    "$cxx" -std=c++20 "$namesake" -o "$work/namesake" $cflags -Wl,-Bstatic $scripted -Wl,-Bdynamic
  # The same through find_package.
  for static in OFF ON; do
    build="$work/cmake-$static"
    cmake -S "$project" -B "$build" -G "$generator" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER="$cxx" \
      -DSCREEN_SOURCE="$screen" -DNAMESAKE_SOURCE="$namesake" -DVARN_TOOLKIT_STATIC=$static >/dev/null ||
      fail "the link errors' project does not configure"
    must_fail "find_package, no device, static $static" "undefined reference to \`$one_device'" \
      cmake --build "$build" --target no_device
    for target in tty_then_scripted scripted_then_tty; do
      must_fail "find_package, $target, static $static" "multiple definition of \`$one_device'" \
        cmake --build "$build" --target $target
    done
  done
  must_fail "find_package, namesake, static" "multiple definition of \`varn::wait_key()'" \
    cmake --build "$work/cmake-ON" --target namesake
  cmake --build "$work/cmake-OFF" --target namesake >/dev/null || fail "find_package: the namesake does not link shared"
  [ "$("$work/cmake-OFF/namesake")" = "key 13, entry 1, colour 1E" ] || fail "find_package: the namesake replaced wait_key"
  ;;

readme)
  # The README's "Writing a screen" files are the walk-through example's, as
  # they stand: each fenced block that starts with its file's name in a
  # comment is written out and compared with examples/scores/ (built and
  # tested by the examples step).
  readme="$1" work="$2" scores="$3"
  rm -rf "$work" && mkdir -p "$work/source"
  awk -v dir="$work/source" '
    /^```/ && !inside { inside = 1; first = 1; file = ""; next }
    /^```/ && inside { inside = 0; if (file != "") close(file); next }
    inside && first { first = 0; if (match($0, /^(#|\/\/) [A-Za-z_][A-Za-z_.]*$/)) { split($0, f, " "); file = dir "/" f[2] } }
    inside && file != "" { print > file }
  ' "$readme"
  diff -ru "$scores" "$work/source" >&2 || fail "the README's files differ from examples/scores"
  ;;

examples)
  # The examples as installed, each a project of its own, built as they
  # stand with find_package and their scripted tests run; once on the shared
  # library and once on the static one.
  prefix="$1" work="$2" cxx="$3" generator="$4"
  examples="$prefix/share/doc/libvarn-toolkit-dev/examples"
  [ -f "$examples/CMakeLists.txt" ] || fail "the examples are not installed"
  rm -rf "$work" && mkdir -p "$work"
  for static in OFF ON; do
    cmake -S "$examples" -B "$work/build-$static" -G "$generator" -DCMAKE_PREFIX_PATH="$prefix" \
      -DCMAKE_CXX_COMPILER="$cxx" -DVARN_TOOLKIT_STATIC=$static "-DCMAKE_CXX_FLAGS=-Wall -Wextra -Werror" >/dev/null ||
      fail "the examples do not configure"
    cmake --build "$work/build-$static" >/dev/null || fail "the examples do not build"
    [ "$(ctest --test-dir "$work/build-$static" -N | sed -n 's/^Total Tests: //p')" -ge 6 ] || fail "the examples' tests are missing"
    ctest --test-dir "$work/build-$static" --output-on-failure >&2 || fail "the examples' tests fail"
    for program in scores/scores.exe selector/selector.exe; do
      [ -x "$work/build-$static/$program" ] || fail "$program was not built"
    done
  done
  # One alone, as a developer copies it out.
  cp -R "$examples/selector" "$work/selector"
  cmake -S "$work/selector" -B "$work/selector/build" -G "$generator" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_CXX_COMPILER="$cxx" >/dev/null && cmake --build "$work/selector/build" >/dev/null ||
    fail "the selector does not build on its own"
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

debs)
  # The Debian packages as a distribution builds them: configured for /usr
  # with the games folder, the multiarch library folder and dpkg's build
  # flags, packed by cpack. Each package's files are exactly its list, the
  # development package works unpacked anywhere, and lintian finds nothing
  # above its informational notes.
  source="$1" work="$2" cxx="$3" generator="$4" version="$5" lists="$6" screen="$7" lintian="$8"
  multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  rm -rf "$work" && mkdir -p "$work"
  cmake -S "$source" -B "$work/build" -G "$generator" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=games -DCMAKE_INSTALL_LIBDIR="lib/$multiarch" \
    -DLAUNCHER_TESTS=OFF -DLAUNCHER_BENCH=OFF -DLAUNCHER_WERROR=ON \
    "-DCMAKE_CXX_FLAGS=$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
    "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)" \
    "-DCMAKE_SHARED_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)" >/dev/null
  cmake --build "$work/build" >/dev/null || fail "the packages' build failed"
  (cd "$work/build" && cpack -G DEB >/dev/null) || fail "cpack -G DEB failed"
  debs=()
  for package in varn-launcher libvarn-toolkit0 libvarn-toolkit-dev; do
    deb=$(echo "$work/build/${package}_${version}-1_"*.deb)
    [ -f "$deb" ] || fail "no $package package"
    debs+=("$deb")
    dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' | grep -v '/$' | sort >"$work/$package.files"
    sed "s|@MULTIARCH@|$multiarch|" "$lists/$package.list" | sort >"$work/$package.expected"
    diff -u "$work/$package.expected" "$work/$package.files" >&2 || fail "$package: files differ from $package.list"
    mkdir -p "$work/root" && dpkg-deb -x "$deb" "$work/root"
  done
  dev_depends=$(dpkg-deb -f "$work/build/libvarn-toolkit-dev_${version}-1_"*.deb Depends)
  grep -qF "libvarn-toolkit0 (= ${version}-1)" <<<"$dev_depends" || fail "libvarn-toolkit-dev depends on: $dev_depends"
  # The program and the demo's programs stand alone: no toolkit library needed.
  ! dpkg-deb -f "${debs[0]}" Depends | grep -q libvarn || fail "varn-launcher depends on the toolkit's library"
  [ -L "$work/root/usr/share/games/varn-launcher/varn.exe" ] && [ -x "$work/root/usr/share/games/varn-launcher/varn.exe" ] ||
    fail "the demo package's varn.exe does not run from /usr/share/games/varn-launcher"
  # A screen on the unpacked development package, through its pkg-config files.
  export PKG_CONFIG_PATH="$work/root/usr/lib/$multiarch/pkgconfig"
  # shellcheck disable=SC2046
  "$cxx" -std=c++20 -DSCRIPTED "$screen" -o "$work/screen" $(pkg-config --cflags --libs varn-scripted) \
    -Wl,-rpath,"$work/root/usr/lib/$multiarch" || fail "a screen does not build on the unpacked packages"
  "$work/screen" >/dev/null || fail "the screen on the unpacked packages failed"
  # No bug closes the first upload of a package built outside Debian.
  "$lintian" --fail-on error,warning --suppress-tags initial-upload-closes-no-bugs "${debs[@]}" ||
    fail "lintian: errors or warnings"
  ;;

pages)
  # Each public header is named by the reference page that documents it.
  pages="$1"
  shift
  for header in "$@"; do
    name="<varn/${header##*/varn/}>"
    grep -lF -- "$name" "$pages"/*.3 >/dev/null || fail "no reference page names $name"
  done
  ;;

man-names)
  # man 3 finds a page for every public name: each function, template,
  # record and global a header under <prefix>/include/varn declares (the
  # functions also as the libraries define them), once man-db has indexed
  # the pages' NAME lines as an install's trigger does.
  prefix="$1" work="$2"
  rm -rf "$work" && mkdir -p "$work"
  cp -R "$prefix/share/man" "$work/man"
  mandb -q -c "$work/man" || fail "mandb cannot index the pages"
  headers=$(find "$prefix/include/varn" -name '*.h')
  # shellcheck disable=SC2086
  {
    grep -ohE '^[A-Za-z_][A-Za-z_0-9:<>, *&]*[ *&]\*?[a-z_][A-Za-z_0-9]*\(' $headers |
      grep -vE '^(return|if|for|while) ' | sed -E 's/.*[ *&]\*?([a-z_][A-Za-z_0-9]*)\($/\1/'
    grep -ohE '^struct [A-Za-z_][A-Za-z_0-9]*' $headers | sed 's/^struct //'
    grep -ohE '^extern [^;(]*[ *][A-Za-z_][A-Za-z_0-9]*(\[[^]]*\])*;' $headers |
      sed -E 's/^extern .*[ *]([A-Za-z_][A-Za-z_0-9]*)(\[[^]]*\])*;/\1/'
    nm -C --defined-only "$prefix"/lib/libvarn-*.a | sed -nE 's/^[0-9a-f]+ T varn::([A-Za-z_0-9]+)\(.*/\1/p' |
      while read -r name; do grep -qE "(^|[ *&])$name\(" $headers && echo "$name" || :; done
  } | sort -u >"$work/names"
  [ "$(wc -l <"$work/names")" -ge 100 ] || fail "only $(wc -l <"$work/names") public names found"
  missing=""
  while read -r name; do
    man -M "$work/man" -w 3 "$name" >/dev/null 2>&1 || missing="$missing $name"
  done <"$work/names"
  [ -z "$missing" ] || fail "man 3 finds no page for:$missing"
  # The page found is the one of the name's header: scroll_list's is the list's.
  [ "$(man -M "$work/man" -w 3 scroll_list)" = "$work/man/man3/varn-list.3" ] || fail "man 3 scroll_list"
  [ "$(man -M "$work/man" -w 3 TextWindow)" = "$work/man/man3/varn-window.3" ] || fail "man 3 TextWindow"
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
