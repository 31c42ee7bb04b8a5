// A console device for the benchmarks: nothing is shown, and every wait for
// a key is answered at once with Enter, as a player who accepts whatever
// comes up, so that a control runs to its end without a terminal.
#include <varn/console/console.h>
#include <varn/console/device.h>

// This device is the one linked (varn/console/device.h).
extern "C" void varn_link_one_console_device_varn_tty_or_varn_scripted() {}

namespace varn {

void device_open()
{
}

void device_close()
{
}

bool device_present()
{
    return false;
}

int device_key(bool wait)
{
    return wait ? KW_ENTER : 0;
}

}  // namespace varn
