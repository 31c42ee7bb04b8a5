// The video and keyboard services, on top of whichever device is linked.
#include <varn/console/console.h>
#include <varn/console/device.h>

namespace varn {

// State of the services.
static struct {
    bool open;      // the device has been opened
    int next_word;  // the key poll_key saw, taken from the device, not yet read; 0 for none
} bios;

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
        bios.next_word = device_key(false);
    }
    return bios.next_word;
}

int read_key()
{
    open_console();
    if (bios.next_word == 0) {
        device_present();
        bios.next_word = device_key(true);
    }
    int word = bios.next_word;
    bios.next_word = 0;
    return word;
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
    // A key looked at and not read goes with the terminal.
    bios.next_word = 0;
}

void console_release()
{
    open_console();
    // A key looked at and not read was typed before the child started: it
    // goes back to the input with what was typed after it, for the child.
    if (bios.next_word != 0)
        device_unread_key();
    bios.next_word = 0;
    device_present();
    device_release();
}

void console_reclaim()
{
    open_console();
    device_reclaim();
}

}  // namespace varn
