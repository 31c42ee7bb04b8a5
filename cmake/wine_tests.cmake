# The Windows build's tests, run under Wine when the build is a cross build
# (cmake/mingw-w64.cmake sets Wine as the emulator). Wine's prefix is the
# build's own, made once before the tests (the fixture "wine"), and its
# server is ended after them, so that no process is left running. A test
# that runs a Windows program takes VARN_WINE_ENVIRONMENT and requires the
# fixture.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  return()
endif()
set(VARN_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
# No Mono or Gecko installer at the prefix's making: nothing here needs them.
# A UTF-8 locale whatever the caller's: Wine gives a Windows name to the file
# system in the locale's character set, so in the C locale a name outside
# ASCII (the picker's and the program look-up's cases) cannot be made.
set(VARN_WINE_ENVIRONMENT "WINEPREFIX=${VARN_WINE_PREFIX};WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml=;LC_ALL=C.UTF-8")
find_program(VARN_WINESERVER wineserver REQUIRED)
add_test(NAME wine_prefix COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} wineboot --init)
# It answers 1 when the server has already ended by itself: not a failure.
add_test(NAME wine_server_end COMMAND sh -c "\"$0\" --kill; exit 0" ${VARN_WINESERVER})
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine ENVIRONMENT "${VARN_WINE_ENVIRONMENT}" TIMEOUT 300)
set_tests_properties(wine_server_end PROPERTIES FIXTURES_CLEANUP wine ENVIRONMENT "${VARN_WINE_ENVIRONMENT}")
