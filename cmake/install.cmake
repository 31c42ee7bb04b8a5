# Install rules of the toolkit for a package developer: the libraries and
# the headers (cmake/libraries.cmake), a CMake package and pkg-config files,
# and the section 3 reference pages. The program, its manual page and the
# demo package are installed by launcher/ and demo/.
#
#   find_package(VarnToolkit)  ->  varn::toolkit (the controls, windows and
#   console: the shared library, or the static one with
#   VARN_TOOLKIT_STATIC set), and one device to link with it: varn::tty (the
#   terminal, over terminfo) or varn::scripted (the scripted test console, with the
#   windows' start values for a test).
#   pkg-config varn-tty  (or varn-scripted for a test; each brings
#   varn-toolkit)
include(CMakePackageConfigHelpers)

set(VARN_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/VarnToolkit)

install(EXPORT VarnToolkitTargets NAMESPACE varn:: DESTINATION ${VARN_CMAKE_DIR} COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/VarnToolkitConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/VarnToolkitConfig.cmake
                              INSTALL_DESTINATION ${VARN_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/VarnToolkitConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/VarnToolkitConfig.cmake ${CMAKE_BINARY_DIR}/VarnToolkitConfigVersion.cmake
        DESTINATION ${VARN_CMAKE_DIR} COMPONENT development)

# The .pc files find the prefix from where they stand, so the tree installs
# anywhere (cmake --install --prefix, DESTDIR) and still reads right. A
# library folder given as an absolute path is outside that scheme: the
# prefix is then written as configured.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(VARN_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH VARN_PC_PREFIX /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
  string(REGEX REPLACE "/$" "" VARN_PC_PREFIX "${VARN_PC_PREFIX}")
  set(VARN_PC_PREFIX "\${pcfiledir}/${VARN_PC_PREFIX}")
endif()
# Each folder as the .pc files name it: under ${prefix} unless absolute.
foreach(folder CMAKE_INSTALL_LIBDIR CMAKE_INSTALL_INCLUDEDIR)
  if(IS_ABSOLUTE "${${folder}}")
    set(${folder}_PC "${${folder}}")
  else()
    set(${folder}_PC "\${prefix}/${${folder}}")
  endif()
endforeach()
foreach(name varn-toolkit varn-tty varn-scripted)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${name}.pc.in ${CMAKE_BINARY_DIR}/pkgconfig/${name}.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/pkgconfig/${name}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
          COMPONENT development)
endforeach()

# The reference pages, one per public header, with the version and date of
# this build.
file(GLOB VARN_PAGES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/doc/*.3)
set(VARN_BUILT_PAGES)
foreach(page ${VARN_PAGES})
  cmake_path(GET page FILENAME name)
  configure_file(${page} ${CMAKE_BINARY_DIR}/man3/${name} @ONLY)
  list(APPEND VARN_BUILT_PAGES ${CMAKE_BINARY_DIR}/man3/${name})
endforeach()
install(FILES ${VARN_BUILT_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man3 COMPONENT development)

# The examples, each a project that builds as is against the install: the
# README's walk-through and a scenario selector.
set(VARN_EXAMPLES_DIR ${CMAKE_INSTALL_DATADIR}/doc/libvarn-toolkit-dev/examples)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${VARN_EXAMPLES_DIR} COMPONENT development)

# make uninstall: removes what the last install put in place, as listed in
# install_manifest.txt (an install into a staging DESTDIR lists its files
# there, and uninstalls from there).
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -P ${CMAKE_CURRENT_LIST_DIR}/uninstall.cmake ${CMAKE_BINARY_DIR}/install_manifest.txt
  COMMENT "Removing the installed files listed in install_manifest.txt")
