// The start of every test of the windows and what is built on them: a fresh
// scripted console and the six windows back to their start values.
#pragma once

#include <varn/testing/scripted_device.h>

namespace varn {

// script_reset(), then the six windows as the program starts with them.
void windows_reset();

}  // namespace varn
