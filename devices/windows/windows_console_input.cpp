// The Windows console device's input: one key at a time taken from the
// console's input queue, and the sleep until there is one.
//
// The console's input queue is the keyboard buffer. An event is taken from
// it only after a look at it says that it is the key to be returned, or no
// key at all (a release, a modifier alone, a resize, the mouse, the focus),
// so that what is typed beyond the key asked for stays there for a child
// program started next. A key counted more than once (its repeat count) is
// returned once a call; the repeats not returned yet go back at the head
// of the queue when the console passes to another program.
#include <varn/console/device.h>
#include "devices/windows/windows_console.h"

namespace varn {

// The most events given back in their order behind a key's repeats; a
// fuller queue gets the repeats at its tail.
constexpr DWORD QUEUE_SIZE = 256;

static INPUT_RECORD queue[QUEUE_SIZE];

void give_back_input()
{
    if (con.repeats_left <= 0)
        return;
    queue[0].EventType = KEY_EVENT;
    queue[0].Event.KeyEvent = con.repeat;
    queue[0].Event.KeyEvent.wRepeatCount = static_cast<WORD>(con.repeats_left);
    con.repeats_left = 0;
    DWORD waiting = 0;
    DWORD taken = 0;
    if (GetNumberOfConsoleInputEvents(con.input, &waiting) && waiting > 0 && waiting < QUEUE_SIZE)
        ReadConsoleInputW(con.input, queue + 1, waiting, &taken);
    DWORD written;
    WriteConsoleInputW(con.input, queue, taken + 1, &written);
}

// Sleeps until the console's input has an event or the event handler
// recorded a way out.
static void wait_input()
{
    HANDLE sources[2] = {con.input, wake_event};
    WaitForMultipleObjects(2, sources, FALSE, INFINITE);
}

int device_key(bool wait)
{
    if (!con.open || child_running)
        return 0;
    for (;;) {
        act_on_ending();
        if (con.repeats_left > 0) {
            --con.repeats_left;
            if (!con.too_small)
                return con.repeat_word;
            continue;
        }
        INPUT_RECORD event;
        DWORD count = 0;
        // The console is gone: nobody is left to play.
        if (!PeekConsoleInputW(con.input, &event, 1, &count))
            end_as_asked(STATUS_HUNG_UP);
        if (count == 0) {
            if (!wait)
                return 0;
            wait_input();
            continue;
        }
        // The event looked at is the one taken.
        if (!ReadConsoleInputW(con.input, &event, 1, &count) || count == 0)
            continue;
        if (event.EventType == WINDOW_BUFFER_SIZE_EVENT) {
            if (lay_out())
                present(true);
            continue;
        }
        if (event.EventType != KEY_EVENT)
            continue;
        const KEY_EVENT_RECORD& key = event.Event.KeyEvent;
        int word = key_event_word(key);
        // While the window is too small the screen cannot be seen: keys are
        // thrown away, so that nothing acts unseen.
        if (word == 0 || con.too_small)
            continue;
        // Kept also when counted once, for device_unread_key.
        con.repeat = key;
        con.repeat_word = word;
        con.repeats_left = key.wRepeatCount > 1 ? key.wRepeatCount - 1 : 0;
        return word;
    }
}

void device_unread_key()
{
    // con.repeat holds the key just returned: one more count of it.
    ++con.repeats_left;
}

void device_drop_partial_key()
{
    // The console delivers whole keys: nothing is ever partly arrived.
}

}  // namespace varn
