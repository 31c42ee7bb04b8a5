// The terminal device under the console: the only piece that knows what the
// screen and the keyboard really are. Two devices implement this header and
// one is chosen at link time: the terminal device (console_tty) for the
// program, a scripted one (testing/scripted_device.cpp) for the tests.
#pragma once

// Exactly one device is linked: each defines this function, and the console
// calls it when it opens the device, so a program linked with none fails to
// link with an undefined reference naming the two to choose from, and one
// linked with two with a multiple definition of it.
extern "C" void varn_link_one_console_device_varn_tty_or_varn_scripted();

// Each device's own name for the linker: its pkg-config and CMake entries
// force it (-Wl,--undefined=varn_tty_device), so that the device's objects
// come into the program whatever the order of the link and whether or not
// another device's flags were merged with its own.
extern "C" void varn_tty_device();
extern "C" void varn_scripted_device();
extern "C" void varn_windows_console_device();

namespace varn {

struct MouseEvent;

// What device_key returns when it took a mouse report instead of a key.
constexpr int DEVICE_MOUSE = -1;

// Takes the terminal (modes, screen, signals). Called once, on the first
// set_video_mode.
void device_open();

// Gives the terminal back exactly as it was found. Safe to call twice.
void device_close();

// Sends the cells of ScreenBuffer that changed since the last present, and
// the cursor state. Returns true when anything had to be sent.
bool device_present();

// Takes the next key from the terminal and returns its key word, reading
// no byte beyond it. With wait set and no key waiting, sleeps until one
// arrives; without it, never waits: returns 0 when none is waiting or the
// one arriving is not yet complete (decided at a later call once its escape
// delay has passed). A mouse report met first is taken whole and the call
// returns DEVICE_MOUSE at once (device_mouse gives it). Acts on resizes and
// signals that came meanwhile.
int device_key(bool wait);

// The mouse report device_key took last, returning DEVICE_MOUSE: true with
// *event set, once for each report; cells are the screen's (0-79, 0-24),
// and a report off the screen, or while the terminal is too small, is never
// returned at all.
bool device_mouse(MouseEvent* event);

// Whether the device reports a mouse; and the pointer's own mark shown or
// hidden where the device draws one.
bool device_mouse_present();
void device_show_mouse(bool shown);

// Drops the bytes of a key that is still arriving (see console.h).
void device_drop_partial_key();

// The key the last device_key returned was looked at and not used: it goes
// back ahead of whatever is waiting, the next device_key returns it again,
// and a child started first finds it in the input with the rest typed ahead.
void device_unread_key();

// Hands the terminal to a child program and takes it back (see console.h).
void device_release();
void device_reclaim();

// While a child runs and has stopped (Ctrl-Z, or it stopped itself): keeps
// the child's terminal modes, gives the terminal the modes it was found with,
// and stops the program itself, so that the player's shell sees one stopped
// job. Returns once the program is continued, the child's modes put back
// when it holds the terminal again: 0, or the ending signal that came
// meanwhile (the job is to end), or -1 when the stop did not take (an
// orphaned group: nobody could ever continue it).
int device_stop_with_child();

// The child just started (its process id, also its group's): the device
// keeps it for the ways out that end the child's group with the program (a
// fatal signal, a hang-up), and wakes device_wait_child when it changes.
// Forgotten at device_reclaim.
void device_child_started(int child);

// Sleeps until the child started may have ended or stopped, or the program
// was continued from a stop of its own (SIGSTOP from outside, then fg).
// Returns true in the last case: the child may need the terminal again. On
// a hang-up (SIGHUP, or the program's parent gone) it never returns: the
// child's group is ended, SIGHUP first and SIGKILL after a short grace,
// and the program ends as a hang-up.
bool device_wait_child();

}  // namespace varn
