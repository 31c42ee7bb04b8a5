# The toolkit for a Windows developer, installed in a Windows layout under
# the prefix (the development component, which scripts/release zips):
#
#   include/varn/...                  the headers, as on POSIX
#   lib/libvarn-toolkit.a             the console, the windows and the controls
#   lib/libvarn-windows-console.a     the Windows console device
#   lib/libvarn-scripted.a            the scripted console and the windows' start values
#   lib/cmake/VarnToolkit/            find_package(VarnToolkit) from a MinGW-w64 toolchain
#
# Static libraries only, no symbolic links and no manual pages. The device
# is linked whole, as on POSIX (cmake/libraries.cmake), so the order of the
# link never matters.
set(VARN_TOOLKIT_PARTS console window controls)
list(TRANSFORM VARN_TOOLKIT_PARTS REPLACE "(.+)" "$<TARGET_OBJECTS:\\1>" OUTPUT_VARIABLE VARN_TOOLKIT_OBJECTS)
add_library(toolkit_static STATIC ${VARN_TOOLKIT_OBJECTS})
set_target_properties(toolkit_static PROPERTIES OUTPUT_NAME varn-toolkit EXPORT_NAME toolkit_library)
target_include_directories(toolkit_static INTERFACE $<INSTALL_INTERFACE:include>)
target_compile_features(toolkit_static INTERFACE cxx_std_20)

add_library(windows_console_archive STATIC $<TARGET_OBJECTS:console_windows>)
set_target_properties(windows_console_archive PROPERTIES OUTPUT_NAME varn-windows-console
                      EXPORT_NAME windows_console_archive)
target_link_libraries(windows_console_archive INTERFACE $<INSTALL_INTERFACE:varn::toolkit>)
add_library(scripted_archive STATIC $<TARGET_OBJECTS:console_scripted> $<TARGET_OBJECTS:window_fixture>)
set_target_properties(scripted_archive PROPERTIES OUTPUT_NAME varn-scripted EXPORT_NAME scripted_archive)
target_link_libraries(scripted_archive INTERFACE $<INSTALL_INTERFACE:varn::toolkit>)

# What a program links: varn::windows_console (its tests varn::scripted),
# each the device whole and the toolkit after it.
foreach(device windows_console scripted)
  add_library(${device}_export INTERFACE)
  target_link_libraries(${device}_export INTERFACE
                        "$<INSTALL_INTERFACE:$<LINK_LIBRARY:WHOLE_ARCHIVE,varn::${device}_archive>>"
                        $<INSTALL_INTERFACE:varn::toolkit>)
  set_target_properties(${device}_export PROPERTIES EXPORT_NAME ${device})
endforeach()
add_library(window_fixture_export INTERFACE)
set_target_properties(window_fixture_export PROPERTIES EXPORT_NAME window_fixture)

install(TARGETS toolkit toolkit_static windows_console_archive scripted_archive windows_console_export
                scripted_export window_fixture_export
        EXPORT VarnToolkitTargets ARCHIVE DESTINATION lib COMPONENT development)
install(FILES ${PROJECT_SOURCE_DIR}/varn/version.h DESTINATION include/varn COMPONENT development)

include(CMakePackageConfigHelpers)
install(EXPORT VarnToolkitTargets NAMESPACE varn:: DESTINATION lib/cmake/VarnToolkit COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/VarnToolkitWindowsConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/VarnToolkitConfig.cmake INSTALL_DESTINATION lib/cmake/VarnToolkit)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/VarnToolkitConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/VarnToolkitConfig.cmake ${CMAKE_BINARY_DIR}/VarnToolkitConfigVersion.cmake
        DESTINATION lib/cmake/VarnToolkit COMPONENT development)
