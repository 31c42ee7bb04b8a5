// A console device for the wire benchmark: every screen presented is kept,
// with where its cursor stands, and the keys walk the bar down to QUIT and
// back up, then to PLAY SCENARIO, Enter, and the picker's bar down two names
// and back, so that the launcher's own menu and picker yield the screens a
// terminal would be sent. At the walk's end the screens go to record_fd and
// the process ends (it is a child of the benchmark: the picker has no way
// back but a choice, which would start a game).
#include "bench/screen_recorder.h"

#include <varn/console/console.h>
#include <varn/console/device.h>

#include <cstring>
#include <unistd.h>

// This device is the one linked (varn/console/device.h).
extern "C" void varn_link_one_console_device_varn_tty_or_varn_scripted() {}

namespace varn {

RecordedScreens recorded;
int record_fd = -1;

static const int WALK[] = {KW_DOWN, KW_DOWN, KW_DOWN, KW_DOWN, KW_UP, KW_UP, KW_UP, KW_UP,
                           KW_DOWN, KW_ENTER, KW_DOWN, KW_DOWN, KW_UP, KW_UP};
static int walked;

// Sends the screens whole to record_fd and ends the process.
static void hand_in()
{
    const char* bytes = reinterpret_cast<const char*>(&recorded);
    size_t done = 0;
    while (done < sizeof recorded) {
        ssize_t wrote = write(record_fd, bytes + done, sizeof recorded - done);
        if (wrote <= 0)
            break;
        done += static_cast<size_t>(wrote);
    }
    _exit(0);
}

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
    if (walked == size)
        hand_in();
    return WALK[walked++];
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
