// The Windows console device's input: one key at a time taken from the
// console's input queue, and the sleep until there is one.
//
// The console's input queue is the keyboard buffer. An event is taken from
// it only after a look at it says that it is the key to be returned, or no
// key at all (a release, a modifier alone, a resize, the mouse, the focus),
// so that what is typed beyond the key asked for stays there for a child
// program started next. A key counted more than once (its repeat count) is
// returned once a call; the repeats not returned yet go back at the head
// of the queue when the console passes to another program, and the mouse
// events waiting are taken out of it then: they were never the other's.
#include <varn/console/device.h>
#include "devices/windows/windows_console.h"

namespace varn {

// The most events given back in their order behind a key's repeats; a
// fuller queue gets the repeats at its tail.
constexpr DWORD QUEUE_SIZE = 256;

static INPUT_RECORD queue[QUEUE_SIZE];

// The mouse as the device last saw it: the buttons held, and the report
// device_key took last.
static struct {
    DWORD buttons;
    MouseEvent last;
} mouse;

void give_back_input()
{
    DWORD held = con.repeats_left > 0 ? 1 : 0;
    if (held != 0) {
        queue[0].EventType = KEY_EVENT;
        queue[0].Event.KeyEvent = con.repeat;
        queue[0].Event.KeyEvent.wRepeatCount = static_cast<WORD>(con.repeats_left);
    }
    con.repeats_left = 0;
    mouse.buttons = 0;
    DWORD waiting = 0;
    DWORD taken = 0;
    if (!GetNumberOfConsoleInputEvents(con.input, &waiting) || waiting == 0 || waiting >= QUEUE_SIZE)
        waiting = 0;
    // The queue is read and written again only when something goes into it
    // or out of it: what the player types meanwhile would land before it.
    bool mouse_waiting = false;
    if (held == 0 && waiting > 0 && PeekConsoleInputW(con.input, queue, waiting, &taken))
        for (DWORD i = 0; i < taken; ++i)
            mouse_waiting = mouse_waiting || queue[i].EventType == MOUSE_EVENT;
    if (held == 0 && !mouse_waiting)
        return;
    taken = 0;
    if (waiting > 0)
        ReadConsoleInputW(con.input, queue + held, waiting, &taken);
    DWORD kept = held;
    for (DWORD i = held; i < held + taken; ++i)
        if (queue[i].EventType != MOUSE_EVENT)
            queue[kept++] = queue[i];
    DWORD written;
    if (kept > 0)
        WriteConsoleInputW(con.input, queue, kept, &written);
}

// Buttons of the console's mouse events, by the console's bit.
static const struct {
    DWORD bit;
    int button;
} MOUSE_BUTTONS[] = {
    {FROM_LEFT_1ST_BUTTON_PRESSED, MOUSE_LEFT},
    {RIGHTMOST_BUTTON_PRESSED, MOUSE_RIGHT},
    {FROM_LEFT_2ND_BUTTON_PRESSED, MOUSE_MIDDLE},
};

// The report of a mouse event on the screen: a wheel step, or the press or
// release of one button (the first whose state changed); false for motion,
// a sideways wheel, or a cell off the screen.
static bool mouse_report(const MOUSE_EVENT_RECORD& record)
{
    MouseEvent event = {MouseAction::release, 0, record.dwMousePosition.X - con.origin_column,
                        record.dwMousePosition.Y - con.origin_row};
    bool known = false;
    if ((record.dwEventFlags & MOUSE_WHEELED) != 0) {
        // The high word is the wheel's turn, away from the player above 0.
        event.action = static_cast<SHORT>(HIWORD(record.dwButtonState)) > 0 ? MouseAction::wheel_up
                                                                              : MouseAction::wheel_down;
        known = true;
    } else if ((record.dwEventFlags & (MOUSE_MOVED | MOUSE_HWHEELED)) == 0 ||
               (record.dwEventFlags & DOUBLE_CLICK) != 0) {
        DWORD now = record.dwButtonState & 0xFFFF;
        for (const auto& button : MOUSE_BUTTONS) {
            if (((now ^ mouse.buttons) & button.bit) == 0)
                continue;
            mouse.buttons ^= button.bit;
            event.action = (now & button.bit) != 0 ? MouseAction::press : MouseAction::release;
            event.button = button.button;
            known = true;
            break;
        }
    }
    if (!known || con.too_small || event.column < 0 || event.column >= SCREEN_COLUMNS || event.row < 0 ||
        event.row >= SCREEN_ROWS)
        return false;
    mouse.last = event;
    return true;
}

bool device_mouse(MouseEvent* event)
{
    *event = mouse.last;
    return true;
}

bool device_mouse_present()
{
    return true;
}

void device_show_mouse(bool)
{
    // The console draws its own pointer.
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
        if (event.EventType == MOUSE_EVENT && mouse_report(event.Event.MouseEvent))
            return DEVICE_MOUSE;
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
