#include <varn/version.h>

const char* toolkit_version()
{
    return VARN_TOOLKIT_VERSION;
}
