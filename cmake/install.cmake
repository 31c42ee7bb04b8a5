# Install rules of the toolkit: its libraries and headers (include/varn), the
# two console devices as object files, a CMake package and pkg-config files.
# The program and its manual page are installed by launcher/CMakeLists.txt.
#
#   find_package(VarnToolkit)  ->  varn::toolkit (the controls, windows and
#   console), varn::tty (the terminal device, over terminfo) and
#   varn::scripted (the scripted test console) with varn::window_fixture (the
#   windows' start values for a test); varn::console, varn::window
#   and varn::controls for a part alone.
#   pkg-config varn-toolkit varn-tty   (or varn-scripted for a test)
include(CMakePackageConfigHelpers)

set(VARN_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/VarnToolkit)
set(VARN_OBJECTS_DIR ${CMAKE_INSTALL_LIBDIR}/varn)

install(TARGETS console window controls toolkit console_tty console_scripted window_fixture
        EXPORT VarnToolkitTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        OBJECTS DESTINATION ${VARN_OBJECTS_DIR}
        FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT VarnToolkitTargets NAMESPACE varn:: DESTINATION ${VARN_CMAKE_DIR})

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/VarnToolkitConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/VarnToolkitConfig.cmake
                              INSTALL_DESTINATION ${VARN_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/VarnToolkitConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/VarnToolkitConfig.cmake ${CMAKE_BINARY_DIR}/VarnToolkitConfigVersion.cmake
        DESTINATION ${VARN_CMAKE_DIR})

# pkg-config names each device's object files where install(TARGETS) puts
# them: <objects dir>/objects-<config>/<target>/<source below the target's
# folder, ".." as "__">.o (the install tests link through these files).
function(varn_object_paths target out)
  get_target_property(sources ${target} SOURCES)
  get_target_property(folder ${target} SOURCE_DIR)
  set(paths)
  foreach(source ${sources})
    if(source MATCHES "\\.cpp$")
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${folder})
      cmake_path(RELATIVE_PATH source BASE_DIRECTORY ${folder})
      string(REPLACE "../" "__/" source ${source})
      list(APPEND paths "\${objectsdir}/${target}/${source}.o")
    endif()
  endforeach()
  list(JOIN paths " " joined)
  set(${out} ${joined} PARENT_SCOPE)
endfunction()
varn_object_paths(console_tty VARN_TTY_OBJECTS)
varn_object_paths(console_scripted VARN_SCRIPTED_OBJECTS)
varn_object_paths(window_fixture VARN_WINDOW_FIXTURE_OBJECTS)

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
foreach(folder CMAKE_INSTALL_LIBDIR CMAKE_INSTALL_INCLUDEDIR VARN_OBJECTS_DIR)
  if(IS_ABSOLUTE "${${folder}}")
    set(${folder}_PC "${${folder}}")
  else()
    set(${folder}_PC "\${prefix}/${${folder}}")
  endif()
endforeach()
foreach(name varn-toolkit varn-tty varn-scripted)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${name}.pc.in ${CMAKE_BINARY_DIR}/pkgconfig/${name}.pc.in @ONLY)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/pkgconfig/$<CONFIG>/${name}.pc
       INPUT ${CMAKE_BINARY_DIR}/pkgconfig/${name}.pc.in)
  install(FILES ${CMAKE_BINARY_DIR}/pkgconfig/$<CONFIG>/${name}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()
