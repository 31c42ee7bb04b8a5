// The terminal device's mouse: reporting asked of a terminal that takes it
// (press and release in the extended form, never motion), turned off
// whenever another program or the shell is to have the terminal, and the
// reports read among the keys handed to the console one at a time.
#include <varn/console/device.h>
#include <varn/console/key_decode.h>
#include "devices/tty/tty.h"

#include <cstring>

namespace varn {

constexpr int MOUSE_STRING_SIZE = 64;

// Press and release reports (1000) in the extended form (1006), without
// the entry's own string.
static const char REPORTING_ON[] = "\033[?1000h\033[?1006h";
static const char REPORTING_OFF[] = "\033[?1006l\033[?1000l";

static struct {
    bool takes;                         // the terminal takes mouse reporting
    bool on;                            // reporting asked for and not yet turned off
    bool round_trip_due;                // turned off since input was last given back
    char on_string[MOUSE_STRING_SIZE];  // what turns it on, and off
    char off_string[MOUSE_STRING_SIZE];
    MouseEvent last;                    // the report device_key took last
} mouse;

// Whether text is "ESC [ ? n ; n ... final" with every mode n one of press
// and release (1000) and the extended form (1006), 1000 among them: what an
// entry's XM may ask for here (never motion, nor a form the decoder does not
// read, nor anything else a hostile entry might slip in).
static bool reporting_modes(const char* text, char final)
{
    if (std::strncmp(text, "\033[?", 3) != 0)
        return false;
    bool press_release = false;
    const char* c = text + 3;
    for (;;) {
        int mode = 0;
        const char* digits = c;
        while (*c >= '0' && *c <= '9' && c - digits < 5)
            mode = mode * 10 + (*c++ - '0');
        if (c == digits || (mode != 1000 && mode != 1006))
            return false;
        press_release = press_release || mode == 1000;
        if (*c != ';')
            break;
        ++c;
    }
    return *c == final && c[1] == 0 && press_release;
}

// The entry's mouse string XM with parameter 1 (on) or 0 (off) into to;
// false when it has none, takes a parameter as a text, asks for more than
// reporting_modes allows, or does not fit.
static bool entry_string(const char* protocol, int on, char* to)
{
    if (protocol == nullptr || !parameters_safe(protocol))
        return false;
    const char* value = expand(protocol, on);
    if (value == nullptr || !reporting_modes(value, on != 0 ? 'h' : 'l'))
        return false;
    size_t length = std::strlen(value);
    if (length >= MOUSE_STRING_SIZE)
        return false;
    std::memcpy(to, value, length + 1);
    return true;
}

void set_up_mouse()
{
    // The xterm family and the terminals whose entry reads mouse reports
    // (kmous) or names its mouse protocol (XM).
    mouse.takes = capability("kmous") != nullptr || capability("XM") != nullptr;
    mouse.on = false;
    mouse.round_trip_due = false;
    if (!mouse.takes)
        return;
    const char* protocol = capability("XM");
    if (!entry_string(protocol, 1, mouse.on_string) || !entry_string(protocol, 0, mouse.off_string)) {
        std::memcpy(mouse.on_string, REPORTING_ON, sizeof REPORTING_ON);
        std::memcpy(mouse.off_string, REPORTING_OFF, sizeof REPORTING_OFF);
    }
    // Off on the fatal path too.
    int length = static_cast<int>(std::strlen(mouse.off_string));
    if (tty.restore_length + length <= RESTORE_SIZE) {
        std::memcpy(tty.restore + tty.restore_length, mouse.off_string, static_cast<size_t>(length));
        tty.restore_length += length;
    }
}

void mouse_reporting(bool on)
{
    if (!mouse.takes || (!on && !mouse.on))
        return;
    send(on ? mouse.on_string : mouse.off_string);
    if (!on)
        mouse.round_trip_due = true;
    mouse.on = on;
}

bool take_round_trip()
{
    bool due = mouse.round_trip_due;
    mouse.round_trip_due = false;
    return due;
}

bool mouse_report(const unsigned char* bytes, int length)
{
    MouseEvent event;
    if (!decode_mouse(bytes, length, &event))
        return false;
    event.column -= tty.origin_column;
    event.row -= tty.origin_row;
    // Reports of nothing, off the screen, or on a terminal too small to
    // show it, are dropped.
    if (event.button < 0 || tty.too_small || event.column < 0 || event.column >= SCREEN_COLUMNS ||
        event.row < 0 || event.row >= SCREEN_ROWS)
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
    return mouse.takes;
}

void device_show_mouse(bool)
{
    // The terminal draws its own pointer.
}

}  // namespace varn
