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
# Its own calls bind to its own functions, so that a program's function of
# the same name (varn::wait_key of its own) never replaces the one
# scroll_list calls. Functions only: the windows' records, which screens
# write directly, stay one copy, the program's.
target_link_options(toolkit_shared PRIVATE LINKER:-Bsymbolic-functions)
# The static library holds the objects joined into one (a relocatable link),
# so that a program that uses any of it links all of it: a function of the
# program's own under one of the toolkit's names fails the link as a
# multiple definition, whichever object of the toolkit held the name and
# however the program is linked, instead of silently replacing it.
set(VARN_TOOLKIT_JOINED ${CMAKE_BINARY_DIR}/varn-toolkit-joined.o)
add_custom_command(OUTPUT ${VARN_TOOLKIT_JOINED}
                   COMMAND ${CMAKE_LINKER} -r -o ${VARN_TOOLKIT_JOINED} ${VARN_TOOLKIT_OBJECTS}
                   DEPENDS ${VARN_TOOLKIT_PARTS} ${VARN_TOOLKIT_OBJECTS} COMMAND_EXPAND_LISTS VERBATIM)
add_library(toolkit_static STATIC ${VARN_TOOLKIT_JOINED})
set_target_properties(toolkit_static PROPERTIES OUTPUT_NAME varn-toolkit EXPORT_NAME toolkit_static LINKER_LANGUAGE CXX)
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
# Each also forces its device's marker (varn_tty_device), which pulls the
# device's objects in even where the whole-archive flags of two devices were
# merged into one: a second device is then a multiple definition, never
# silently left out.
foreach(device tty scripted)
  add_library(${device}_export INTERFACE)
  target_link_libraries(${device}_export INTERFACE
                        "$<INSTALL_INTERFACE:$<LINK_LIBRARY:WHOLE_ARCHIVE,varn::${device}_archive>>"
                        $<INSTALL_INTERFACE:varn::toolkit>)
  target_link_options(${device}_export INTERFACE "$<INSTALL_INTERFACE:LINKER:--undefined=varn_${device}_device>")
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
