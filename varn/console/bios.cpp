// The video and keyboard services, on top of whichever device is linked.
#include <varn/console/console.h>
#include <varn/console/device.h>

namespace varn {

// Mouse reports held for take_mouse_event at most; beyond, the oldest goes.
constexpr int MOUSE_QUEUE = 16;

// State of the services.
static struct {
    bool open;      // the device has been opened
    int next_word;  // the key poll_key saw, taken from the device, not yet read; 0 for none
    MouseEvent mouse[MOUSE_QUEUE];  // reports not yet taken, oldest first
    int mouse_count;
    MouseState pointer;             // as of the last report
} bios;

// Takes the report device_key has just announced into the queue, and into
// the pointer's state.
static void queue_mouse_report()
{
    MouseEvent event;
    if (!device_mouse(&event))
        return;
    bios.pointer.column = event.column;
    bios.pointer.row = event.row;
    if (event.action == MouseAction::press)
        bios.pointer.buttons |= 1 << event.button;
    else if (event.action == MouseAction::release)
        bios.pointer.buttons &= ~(1 << event.button);
    if (bios.mouse_count == MOUSE_QUEUE) {
        for (int i = 1; i < MOUSE_QUEUE; ++i)
            bios.mouse[i - 1] = bios.mouse[i];
        --bios.mouse_count;
    }
    bios.mouse[bios.mouse_count++] = event;
}

// The device's next key word, mouse reports on the way queued: 0 only when
// no key came (without wait), or when stop_at_mouse and a report came.
static int next_device_key(bool wait, bool stop_at_mouse)
{
    for (;;) {
        int word = device_key(wait);
        if (word != DEVICE_MOUSE)
            return word;
        queue_mouse_report();
        if (stop_at_mouse)
            return 0;
    }
}

// Takes the terminal on the first call that needs it: set_video_mode(3) as
// a program starts, or the first key or hand-over of one that forgot it, so
// that such a program still reads its keys (its screen not blanked first).
static void open_console()
{
    if (!bios.open) {
        varn_link_one_console_device_varn_tty_or_varn_scripted();
        device_open();
        bios.open = true;
    }
}

void set_video_mode(int mode)
{
    if (mode != 3)
        return;
    open_console();
    for (int i = 0; i < SCREEN_BYTES; i += 2) {
        ScreenBuffer[i] = ' ';
        ScreenBuffer[i + 1] = 0x07;
    }
}

void hide_cursor()
{
    cursor_shape = {0x1F, 0x1F};
}

void restore_cursor()
{
    cursor_shape = {0, 7};
}

void set_cursor_position(int column, int row)
{
    // Kept on the screen, as the BIOS keeps it inside its page.
    cursor_position.column = column < 0 ? 0 : column >= SCREEN_COLUMNS ? SCREEN_COLUMNS - 1 : column;
    cursor_position.row = row < 0 ? 0 : row >= SCREEN_ROWS ? SCREEN_ROWS - 1 : row;
}

int poll_key()
{
    open_console();
    if (bios.next_word == 0) {
        device_present();
        bios.next_word = next_device_key(false, false);
    }
    return bios.next_word;
}

int read_key()
{
    open_console();
    if (bios.next_word == 0) {
        device_present();
        bios.next_word = next_device_key(true, false);
    }
    int word = bios.next_word;
    bios.next_word = 0;
    return word;
}

int read_key_or_mouse()
{
    open_console();
    if (bios.next_word == 0 && bios.mouse_count == 0) {
        device_present();
        bios.next_word = next_device_key(true, true);
    }
    int word = bios.next_word;
    bios.next_word = 0;
    return word;
}

bool mouse_present()
{
    return device_mouse_present();
}

void show_mouse()
{
    device_show_mouse(true);
}

void hide_mouse()
{
    device_show_mouse(false);
}

MouseState mouse_state()
{
    return bios.pointer;
}

bool take_mouse_event(MouseEvent* event)
{
    open_console();
    // A key met on the way stays for poll_key, and ends the look.
    if (bios.mouse_count == 0 && bios.next_word == 0)
        bios.next_word = next_device_key(false, true);
    if (bios.mouse_count == 0)
        return false;
    *event = bios.mouse[0];
    --bios.mouse_count;
    for (int i = 0; i < bios.mouse_count; ++i)
        bios.mouse[i] = bios.mouse[i + 1];
    return true;
}

void drop_partial_key()
{
    open_console();
    device_drop_partial_key();
}

void console_end()
{
    if (bios.open) {
        device_present();
        device_close();
        bios.open = false;
    }
    // A key looked at and not read goes with the terminal, and so do the
    // mouse reports not taken.
    bios.next_word = 0;
    bios.mouse_count = 0;
    bios.pointer.buttons = 0;
}

void console_release()
{
    open_console();
    // A key looked at and not read was typed before the child started: it
    // goes back to the input with what was typed after it, for the child.
    if (bios.next_word != 0)
        device_unread_key();
    bios.next_word = 0;
    // Nor can a mouse report, which was never the child's.
    bios.mouse_count = 0;
    bios.pointer.buttons = 0;
    device_present();
    device_release();
}

void console_reclaim()
{
    open_console();
    device_reclaim();
}

}  // namespace varn
