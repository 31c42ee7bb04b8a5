// The calls both benchmark devices answer alike: no partial key to drop or
// key to give back, no mouse, and nothing to do when a program is started
// or comes back (bench_device.cpp, screen_recorder.cpp).
#include <varn/console/device.h>

namespace varn {

void device_drop_partial_key()
{
}

void device_unread_key()
{
}

bool device_mouse(MouseEvent*)
{
    return false;
}

bool device_mouse_present()
{
    return false;
}

void device_show_mouse(bool)
{
}

void device_release()
{
}

void device_reclaim()
{
}

}  // namespace varn
