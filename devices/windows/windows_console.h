// The Windows console device's own state, shared by its files
// (windows_console_*.cpp) and by nothing else: what the device knows about
// the console, what the console's event handler recorded, and the calls the
// files make of each other. With them, the only code of the system that
// includes <windows.h>.
#pragma once

#include <varn/console/console.h>

#include <atomic>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace varn {

// The exit statuses of the ways out, as a POSIX shell reports the signals
// they stand for: Ctrl-C and Ctrl-Break as SIGINT, the console's window
// closed (or the session's end) as SIGHUP.
constexpr int STATUS_INTERRUPTED = 130;
constexpr int STATUS_HUNG_UP = 129;

// Everything the device knows about the console.
struct WindowsConsole {
    std::atomic<bool> open;            // between device_open and device_close: whoever ends it gives back
    HANDLE input;                      // standard input: the console's input queue, the keyboard buffer
    HANDLE found_buffer;               // the screen buffer active when the console was taken
    bool found_buffer_opened;          // found_buffer is a handle of our own, closed with the device
    HANDLE own_buffer;                 // the program's screen buffer, active while it holds the console
    DWORD found_input_mode;            // the modes found, put back for a child and at the end
    DWORD found_output_mode;
    DWORD own_input_mode;              // keys one at a time, resizes reported, Ctrl-C to the handler
    // The found buffer's cursor, put back with it: read at the start and
    // again each time the console is taken back from a child, so that the
    // shell's prompt comes after what the last child wrote. Its shape
    // (size, and 1 << 31 when visible) and place (column, row << 16) are
    // atomic: the event handler gives them back for a main thread that does
    // not get to it.
    std::atomic<DWORD> found_cursor_shape;
    std::atomic<DWORD> found_cursor_place;
    WORD found_attributes;             // the console's own colours: the margins and the notice
    HANDLE child;                      // the running child's process, null for none
    int window_rows, window_columns;   // the console window's size, in cells
    int origin_row, origin_column;     // where cell (0, 0) of the screen stands in our buffer
    bool too_small;                    // smaller than 80 x 25: only a notice shows
    bool notice_shown;                 // the too-small notice has been written
    bool shown_valid;                  // shown[] is what our buffer displays
    unsigned char shown[SCREEN_BYTES];  // cells as last sent
    CHAR_INFO cells[SCREEN_ROWS * SCREEN_COLUMNS];  // the screen as the console takes it, sent from here
    bool cursor_known;                 // cursor and cursor_at are what our buffer has
    CONSOLE_CURSOR_INFO cursor;        // the cursor as last set
    COORD cursor_at;
    KEY_EVENT_RECORD repeat;           // a key whose repeat count is not used up yet
    int repeat_word;                   // its key word
    int repeats_left;                  // how many more times it counts
};

extern WindowsConsole con;

// Set from the console's event handler, which runs on a thread of its own.
extern std::atomic<int> ending_status;   // the way out recorded (an exit status), 0 for none
extern std::atomic<bool> child_running;  // a child holds the console: Ctrl-C is its own
extern HANDLE wake_event;                // ends a sleep in device_key or device_wait_child

// windows_console_device.cpp: ends the program the recorded way: the console
// given back first, the event handler told that it has been.
[[noreturn]] void end_as_asked(int status);
// Ends the program now if a way out was recorded.
void act_on_ending();

// windows_console_screen.cpp: our screen buffer.
// Makes buffer exactly columns x rows with the window over all of it, so
// that nothing scrolls and the window's size is the buffer's. Each step may
// fail (a window larger than the screen allows): the layout reads what came
// of it.
void fit_buffer(HANDLE buffer, int columns, int rows);
// Reads the console window's size into the layout and sizes our buffer to
// it, with no lines beyond the window; returns whether the layout changed.
bool lay_out();
// Sends the cells that changed (every one when force) and the cursor;
// returns whether anything was sent.
bool present(bool force);

// windows_console_input.cpp: puts back at the head of the console's input
// the repeats of a key not taken yet, before the console passes to another
// program. Nothing is held afterwards.
void give_back_input();

// windows_console_keys.cpp: the key word of a key event (down or up): the
// BIOS's word, scan code in the high byte and the code page 437 character in
// the low one; 0 for an event that is no key (a release, a modifier alone,
// a dead key's press, a character code page 437 lacks).
int key_event_word(const KEY_EVENT_RECORD& key);

// The console's cursor size (percent of the cell, from its foot) for a
// cursor shape in the scan lines of the PC's 8-line colour text cell; 0 when
// nothing of it is inside the cell (hidden).
inline int cursor_percent(CursorShape shape)
{
    constexpr int CELL_LINES = 8;
    if (shape.start > shape.end || shape.start < 0 || shape.start >= CELL_LINES)
        return 0;
    int end = shape.end < CELL_LINES ? shape.end : CELL_LINES - 1;
    return (end - shape.start + 1) * 100 / CELL_LINES;
}

}  // namespace varn
