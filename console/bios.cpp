// The video and keyboard services, on top of whichever device is linked.
#include "console/console.h"
#include "console/device.h"
#include "console/key_queue.h"

// State of the keyboard service.
static struct {
    bool open;        // the device has been opened
    int empty_polls;  // polls in a row that found nothing waiting
} bios;

void set_video_mode(int mode)
{
    if (mode != 3)
        return;
    if (!bios.open) {
        device_open();
        bios.open = true;
    }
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

int poll_key()
{
    if (key_queue.count == 0) {
        // A poll that finds nothing twice in a row, with nothing new drawn in
        // between, is a wait for a key: the device may sleep through it.
        bool drawn = device_present();
        device_fill(!drawn && bios.empty_polls > 0);
    }
    if (key_queue.count == 0) {
        ++bios.empty_polls;
        return 0;
    }
    bios.empty_polls = 0;
    return key_queue_front();
}

int read_key()
{
    int word;
    while ((word = poll_key()) == 0) {
    }
    key_queue_pop();
    return word;
}

void console_end()
{
    if (bios.open) {
        device_present();
        device_close();
        bios.open = false;
    }
}

void console_release()
{
    device_present();
    device_release();
}

void console_reclaim()
{
    device_reclaim();
    bios.empty_polls = 0;
}
