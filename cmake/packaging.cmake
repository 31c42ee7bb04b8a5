# Debian packages, made with `cpack -G DEB` in a build configured for the
# system (README: -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=games
# and the multiarch library folder). One package per install component:
#   varn-launcher        the program, its page and the demo package
#   libvarn-toolkit0     the shared library, which programs linked against
#                        it need at run time (its package named for its SONAME)
#   libvarn-toolkit-dev  headers, the static library and the devices, the
#                        CMake package, pkg-config files, the section 3 pages
# What Debian adds to every package (the copyright file and changelog under
# share/doc, manual pages compressed) is added to each one's staging tree
# by cmake/deb_staging.cmake, so that a plain install stays as it was.
set(VARN_PACKAGE_MAINTAINER "VARN launcher maintainers <maintainers@varn-launcher.example.org>" CACHE STRING
    "The Maintainer field of the Debian packages (a distribution's packager sets their own)")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME varn-launcher)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "VARN launcher")
set(CPACK_PACKAGE_CONTACT "${VARN_PACKAGE_MAINTAINER}")
# Each package's first description line is its synopsis (none shared).
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL launcher runtime development)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY "=")
set(VARN_DEB_VERSION ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})

set(CPACK_DEBIAN_LAUNCHER_PACKAGE_NAME varn-launcher)
set(CPACK_DEBIAN_LAUNCHER_PACKAGE_SECTION games)
set(CPACK_DEBIAN_LAUNCHER_DESCRIPTION "launcher of the VARN game package
The program the player starts to play the VARN game package: a title
screen with a five-entry menu that starts the package's game, its player
selection and its map designer with the right scenario, map or saved game
file, in any terminal. A small demo package is installed with it, in
/usr/share/games/varn-launcher.")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libvarn-toolkit0)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_MULTIARCH same)
# ldconfig runs from dpkg's trigger. CPack also writes a postinst and a
# postrm that call it for a package with a shared library in /usr/lib; the
# package's lintian overrides say so.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/triggers)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/libvarn-toolkit0.lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME libvarn-toolkit0 COMPONENT runtime EXCLUDE_FROM_ALL)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "text-screen toolkit of the VARN game package
Framed windows written cell by cell on an 80 x 25 PC colour text screen,
a highlight-bar menu, a file picker, a scrolling list, a text entry field
and a player notice, for the package's screens.

This package holds the shared library.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libvarn-toolkit-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_MULTIARCH same)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libvarn-toolkit0 (= ${VARN_DEB_VERSION}), libncurses-dev, pkg-config")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "text-screen toolkit of the VARN game package (development files)
Framed windows written cell by cell on an 80 x 25 PC colour text screen,
a highlight-bar menu, a file picker, a scrolling list, a text entry field
and a player notice, for the package's screens.

This package holds the headers, the static library, the terminal console
device and the scripted console for a screen's tests, the CMake package,
the pkg-config files and the reference pages.")

set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/deb_staging.cmake)
set(CPACK_VARN_DEB_COPYRIGHT ${CMAKE_CURRENT_LIST_DIR}/debian/copyright)
string(TIMESTAMP CPACK_VARN_DEB_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
include(CPack)
