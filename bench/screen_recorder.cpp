// A console device for the wire benchmark: every screen presented is kept,
// with where its cursor stands, and the keys are the arrows that walk the
// bar down to QUIT and back up, then down again and Esc on QUIT, so that the
// launcher's own menu yields the screens a terminal would be sent.
#include "bench/screen_recorder.h"

#include <varn/console/console.h>
#include <varn/console/device.h>

#include <cstring>

// This device is the one linked (varn/console/device.h).
extern "C" void varn_link_one_console_device_varn_tty_or_varn_scripted() {}

namespace varn {

RecordedScreens recorded;

static const int WALK[] = {KW_DOWN, KW_DOWN, KW_DOWN, KW_DOWN, KW_UP, KW_UP, KW_UP, KW_UP,
                           KW_DOWN, KW_DOWN, KW_DOWN, KW_DOWN, KW_ESC};
static int walked;

void device_open()
{
}

void device_close()
{
}

bool device_present()
{
    if (recorded.count > 0 && std::memcmp(recorded.cells[recorded.count - 1], ScreenBuffer, SCREEN_BYTES) == 0)
        return false;
    if (recorded.count == MOST_SCREENS)
        return false;
    std::memcpy(recorded.cells[recorded.count], ScreenBuffer, SCREEN_BYTES);
    recorded.cursor_column[recorded.count] = cursor_position.column;
    recorded.cursor_row[recorded.count] = cursor_position.row;
    ++recorded.count;
    return true;
}

int device_key(bool wait)
{
    if (!wait)
        return 0;
    int size = static_cast<int>(sizeof WALK / sizeof WALK[0]);
    return WALK[walked < size ? walked++ : size - 1];
}

void device_drop_partial_key()
{
}

void device_release()
{
}

void device_reclaim()
{
}

int device_stop_with_child()
{
    return 0;
}

// The menu walk starts no program.
void device_child_started(int)
{
}

bool device_wait_child()
{
    return false;
}

}  // namespace varn
