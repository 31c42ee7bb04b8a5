/*
 * Serves the version constant from the header through a function call.
 */
#include <varn/version.h>

namespace varn {

const char* toolkit_version()
{
    return VARN_TOOLKIT_VERSION;
}

}  // namespace varn
