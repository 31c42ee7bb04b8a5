// The toolkit's version: the one the CMake package (find_package(VarnToolkit
// 1.2)) and the pkg-config files (varn-toolkit >= 1.2) carry. The build
// reads its project version from these lines, so they are the one place it
// is set.
#pragma once

namespace varn {

#define VARN_TOOLKIT_VERSION_MAJOR 1
#define VARN_TOOLKIT_VERSION_MINOR 0
#define VARN_TOOLKIT_VERSION_PATCH 0
#define VARN_TOOLKIT_VERSION "1.0.0"

// The version of the toolkit the program runs with, as VARN_TOOLKIT_VERSION
// was when that library was built: under the shared library it may be newer
// than the headers the program was compiled with.
const char* toolkit_version();

}  // namespace varn
