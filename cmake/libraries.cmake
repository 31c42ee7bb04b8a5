# The toolkit as a package developer links it, made from the objects the
# folders' libraries already hold (nothing is compiled twice):
#
#   libvarn-toolkit.so.0   the console, the windows and the controls, shared
#   libvarn-toolkit.a      the same, static
#   libvarn-tty.a          the terminal device
#   libvarn-scripted.a     the scripted console and the windows' start values
#
# The console calls the device (varn/console/device.h), so the device's symbols
# must be in the program whatever the order of the link, and nothing in the
# program's own code names them. Each device is therefore linked whole
# (--whole-archive): its objects all go in, defining the device's calls for a
# shared toolkit (resolved in the program at load time) as for a static one.
# The devices are static only: a program picks one when it is linked, and
# its tests link the other.

set(VARN_TOOLKIT_PARTS console window controls)
list(TRANSFORM VARN_TOOLKIT_PARTS REPLACE "(.+)" "$<TARGET_OBJECTS:\\1>" OUTPUT_VARIABLE VARN_TOOLKIT_OBJECTS)

add_library(toolkit_shared SHARED ${VARN_TOOLKIT_OBJECTS})
set_target_properties(toolkit_shared PROPERTIES OUTPUT_NAME varn-toolkit EXPORT_NAME toolkit_shared
                      VERSION ${VARN_TOOLKIT_SOVERSION}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}
                      SOVERSION ${VARN_TOOLKIT_SOVERSION})
add_library(toolkit_static STATIC ${VARN_TOOLKIT_OBJECTS})
set_target_properties(toolkit_static PROPERTIES OUTPUT_NAME varn-toolkit EXPORT_NAME toolkit_static)
foreach(library toolkit_shared toolkit_static)
  target_include_directories(${library} INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_compile_features(${library} INTERFACE cxx_std_20)
endforeach()

add_library(tty_archive STATIC $<TARGET_OBJECTS:console_tty>)
set_target_properties(tty_archive PROPERTIES OUTPUT_NAME varn-tty EXPORT_NAME tty_archive)
target_link_libraries(tty_archive INTERFACE $<INSTALL_INTERFACE:varn::toolkit> $<LINK_ONLY:PkgConfig::VARN_TTY_LIBRARY>)
add_library(scripted_archive STATIC $<TARGET_OBJECTS:console_scripted> $<TARGET_OBJECTS:window_fixture>)
set_target_properties(scripted_archive PROPERTIES OUTPUT_NAME varn-scripted EXPORT_NAME scripted_archive)
# Each device calls into the toolkit: a static toolkit goes after it.
target_link_libraries(scripted_archive INTERFACE $<INSTALL_INTERFACE:varn::toolkit>)

# What a program links, as installed: varn::tty or varn::scripted, each the
# device linked whole and the toolkit after it (varn::toolkit, shared or
# static as the CMake package was asked for). varn::window_fixture is part
# of varn::scripted; the name stays for the programs that link both.
foreach(device tty scripted)
  add_library(${device}_export INTERFACE)
  target_link_libraries(${device}_export INTERFACE
                        "$<INSTALL_INTERFACE:$<LINK_LIBRARY:WHOLE_ARCHIVE,varn::${device}_archive>>"
                        $<INSTALL_INTERFACE:varn::toolkit>)
  set_target_properties(${device}_export PROPERTIES EXPORT_NAME ${device})
endforeach()
add_library(window_fixture_export INTERFACE)
set_target_properties(window_fixture_export PROPERTIES EXPORT_NAME window_fixture)

# The development files' component holds all but the shared library itself,
# which a program needs at run time (the Debian package libvarn-toolkit0).
install(TARGETS toolkit toolkit_shared toolkit_static tty_archive scripted_archive
                tty_export scripted_export window_fixture_export
        EXPORT VarnToolkitTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(FILES ${PROJECT_SOURCE_DIR}/varn/version.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/varn
        COMPONENT development)
set_property(GLOBAL APPEND PROPERTY VARN_PUBLIC_HEADERS ${PROJECT_SOURCE_DIR}/varn/version.h)
