// The terminal device's own state, shared by its files (tty_*.cpp) and by
// nothing else: the one record of what the device knows about the terminal,
// what the signal handlers recorded, and the calls the files make of each
// other. Only the device's files include it.
#pragma once

#include <varn/console/console.h>

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

#include <csignal>
#include <termios.h>

constexpr int PENDING_SIZE = 1024;
constexpr int RESTORE_SIZE = 256;

// Everything the device knows about the terminal.
struct TtyState {
    bool open;                        // between device_open and device_close
    bool released;                    // a child has the terminal (release to reclaim)
    bool dec_modes;                   // the terminal speaks the DEC private modes (mouse, paste...)
    bool have_found_modes;            // found_modes is valid (input is a terminal)
    bool have_child_modes;            // child_modes holds a stopped child's modes, for fg
    struct termios child_modes;       // the terminal's modes as a stopped child left them
    struct termios found_modes;       // the terminal's modes when we took it
    bool have_own_modes;              // own_modes is valid
    struct termios own_modes;         // the program's own modes, as it sets them
    bool screen_handed_back;          // a stop gave the shell its screen and cursor back
    int child;                        // the running child's process and group id, 0 for none
    int term_rows, term_columns;      // the terminal's size
    int origin_row, origin_column;    // where cell (0, 0) of the screen stands
    bool too_small;                   // smaller than 80 x 25: only a notice shows
    bool notice_shown;                // the too-small notice has been sent
    bool exact_fit;                   // the screen fills the terminal: no margins
    bool shown_valid;                 // shown[] matches what the terminal displays
    unsigned char shown[SCREEN_BYTES];  // cells as last sent
    bool cursor_shown;                // whether the terminal's cursor is visible
    bool cursor_hides;                // the terminal can make its cursor invisible (civis)
    int colours;                      // 16, 8, or 0 for a monochrome terminal
    bool utf8;                        // the locale's character set is UTF-8
    bool alternate_screen;            // the terminal keeps the shell's screen apart
    int escape_delay_ms;              // how long an Esc waits for the rest of a sequence
    unsigned char pending[PENDING_SIZE];  // input bytes read but not yet decoded
    int pending_length;
    int wake_pipe[2];                 // written by signal handlers to end a sleep
    SCREEN* screen;                   // the curses screen of the terminal
    char restore[RESTORE_SIZE];       // sent on the fatal path: normal screen, cursor, colours
    int restore_length;
};

extern TtyState tty;

// What the signal handlers recorded, acted on by the input loop.
extern volatile sig_atomic_t resize_seen;
extern volatile sig_atomic_t stop_seen;
extern volatile sig_atomic_t continue_seen;
extern volatile sig_atomic_t ending_signal;

// tty_signals.cpp: the handlers, installed on open and put back on close.
void install_handlers();
void restore_handlers();
// Lets a signal take its default action (end or stop) on the process now.
void raise_default(int signal_number);
// Stops the program's whole process group (a script that started it
// stops too), as Ctrl-Z at the terminal stops it; returns once continued.
void stop_own_group();
// Acts on what the handlers recorded: ends, suspends, or lays out anew.
void handle_signals();

// tty_device.cpp: takes the terminal again after a child or a stop: our
// modes, whatever modes the other left put back, everything repainted.
void retake_terminal();
// Whether the program is in the background of its terminal (another group
// holds the foreground), where a change of the terminal's modes would stop
// it. Safe in a signal handler.
bool in_background();

// tty_screen.cpp: colours, cells and layout on the curses screen.
void set_up_colours();
// Chooses how each code page 437 byte is drawn, for the locale's character
// set and the terminal's line-drawing set (after the curses screen exists).
void set_up_glyphs();
// Blanks the whole terminal in its own colours, for the end of the run.
void clear_to_terminal_colours();
void read_size();
void lay_out();
// Sends what changed (everything when force); returns whether anything did.
bool present(bool force);

// tty_input.cpp: the input path.
// Sleeps until the terminal or a signal has something; timeout_ms -1 is no
// limit. Returns true when terminal input is waiting.
bool wait_input(int timeout_ms);
