// The PC text console: the 80 x 25 cell array and the video and keyboard
// services the rest of the system is written against.
//
// Cells hold code page 437 character bytes and PC colour attributes; the
// system writes ScreenBuffer directly. A terminal device under this layer
// (console/device.h) shows the array and delivers keys; which device is
// linked (a real terminal, or a scripted one in the tests) is invisible here.
#pragma once

#include <cstdint>
#include <cstdio>

namespace varn {

constexpr int SCREEN_COLUMNS = 80;
constexpr int SCREEN_ROWS = 25;
constexpr int SCREEN_BYTES = SCREEN_COLUMNS * SCREEN_ROWS * 2;  // 4,000

// Cell (c, r) starts at byte (r * 80 + c) * 2: character byte, then attribute.
extern unsigned char ScreenBuffer[SCREEN_BYTES];

// Writes one cell at a byte offset into ScreenBuffer. Offsets outside the
// array (text running past row 24, a negative column) are dropped.
void put_cell(unsigned offset, unsigned char character, unsigned char attribute);

// BIOS key words: scan code in the high byte, character in the low byte.
constexpr int KW_ENTER = 0x1C0D;
constexpr int KW_ESC = 0x011B;
constexpr int KW_BACKSPACE = 0x0E08;
constexpr int KW_TAB = 0x0F09;
constexpr int KW_UP = 0x4800;
constexpr int KW_DOWN = 0x5000;
constexpr int KW_LEFT = 0x4B00;
constexpr int KW_RIGHT = 0x4D00;
constexpr int KW_HOME = 0x4700;
constexpr int KW_END = 0x4F00;
constexpr int KW_PAGE_UP = 0x4900;
constexpr int KW_PAGE_DOWN = 0x5100;
constexpr int KW_INSERT = 0x5200;
constexpr int KW_DELETE = 0x5300;
constexpr int KW_F1 = 0x3B00;  // F1 ... F10 are 0x3B00 ... 0x4400
constexpr int KW_F10 = 0x4400;

// Mode 3 (80 x 25 colour text) fills the screen with blanks in 0x07; the
// first call also takes the terminal. Other modes are ignored. A program
// that reads a key (or hands the terminal over) before it ever calls this
// has the terminal taken then, its screen shown as drawn, not blanked.
void set_video_mode(int mode);

// Cursor shape as scan lines: hide_cursor sets 0x1F..0x1F (outside the cell,
// so nothing shows); restore_cursor sets 0..7, a full block.
void hide_cursor();
void restore_cursor();

// Cursor shape as last set (start and end scan line).
struct CursorShape {
    int start;  // first scan line
    int end;    // last scan line
};
extern CursorShape cursor_shape;

// Where the cursor stands (the BIOS's set-cursor-position service), visible
// or not: on the cell that has the focus, so that a screen reader or a
// braille display, which follow the terminal's cursor, read what the player
// is on. Column 0-79, row 0-24; the device shows it at the next present.
struct CursorPosition {
    int column;
    int row;
};
extern CursorPosition cursor_position;
void set_cursor_position(int column, int row);

// The keyboard buffer is the terminal's own input queue: a key is taken
// from it only when the program asks for one, so whatever is typed beyond
// that stays there for a child program started next.

// 0 when no key is waiting, else the waiting key word, left in the buffer.
// Never waits: a key whose sequence is still arriving (an Esc within its
// escape delay) counts as none until a later poll decides it. Presents the
// screen first, so whatever was drawn shows.
int poll_key();

// Waits for the next key, removes it and returns its key word (never 0).
// Presents the screen first; the wait is a sleep in the device until a key
// arrives, acting meanwhile on resizes and signals.
int read_key();

// Drops a key whose bytes are still arriving (an Esc within its escape
// delay), so that discarding the waiting keys discards one pressed just
// before too, and it cannot act later. Never waits.
void drop_partial_key();

// The mouse, beside the keyboard as the PC's mouse driver stands beside the
// BIOS: polled, never calling back. The device reports presses, releases and
// wheel steps on the 80 x 25 screen's cells (a larger terminal's margins and
// a terminal too small report nothing); they wait in a short queue, the
// oldest dropped when it is full, until taken. A mouse report is never a key:
// poll_key and read_key pass over it.

// Buttons, by number (the bit of each in MouseState::buttons is 1 << number).
constexpr int MOUSE_LEFT = 0;
constexpr int MOUSE_RIGHT = 1;
constexpr int MOUSE_MIDDLE = 2;

enum class MouseAction : unsigned char {
    press,       // button went down on the cell
    release,     // button came up on the cell
    wheel_up,    // one step of the wheel away from the player
    wheel_down,  // one step towards the player
};

struct MouseEvent {
    MouseAction action;
    int button;  // MOUSE_LEFT ... for a press or release; 0 for a wheel step
    int column;  // screen cell, 0-79
    int row;     // 0-24
};

// Where the pointer was last reported and which buttons are held (a bit per
// button number).
struct MouseState {
    int buttons;
    int column;
    int row;
};

// Whether the device reports a mouse at all (the terminal takes mouse
// reporting; the console has one); false until the console is opened
// (set_video_mode, or the first key read).
bool mouse_present();

// The pointer's own mark, where the device draws one (a terminal draws its
// own pointer whatever is asked).
void show_mouse();
void hide_mouse();

// The pointer's cell and the buttons held, as of the last report taken.
MouseState mouse_state();

// Takes the oldest press, release or wheel step not yet taken: true with
// *event set, or false when none is waiting. Never waits; looks at the
// device's input first, passing over keys, which stay for poll_key.
bool take_mouse_event(MouseEvent* event);

// Waits until a key or a mouse report comes: returns the key's word,
// removed, or 0 when a mouse report waits (take_mouse_event has it).
// Presents the screen first.
int read_key_or_mouse();

// The running program's name, without its folder (nor ".exe" on Windows),
// as the too-small notice and the one line of a refusal name it: argv[0] as
// the program gave it to set_program_name, else as the system started it.
// Never empty.
void set_program_name(const char* argv0);
const char* program_name();

// Ends the program's use of the terminal and gives it back as it was found.
void console_end();

// Hands the terminal to a child program: the current screen stays, the
// terminal's modes return to those found at start. console_reclaim takes it
// back afterwards, whatever the child left, and repaints every cell.
void console_release();
void console_reclaim();

// The program's arguments in code page 437, the character set of the cells
// and of open_file's names; *argc is set to their count. On Windows they
// are read again from the wide command line (the C runtime's argv holds
// them in the ANSI code page, with stand-ins for what it lacks), a character
// code page 437 lacks as '?', and a file's 8.3 short name (a name with '~'
// that names a file) as its long name: the launcher passes the short name
// of a file whose name the ANSI code page lacks. Elsewhere each argument that
// is UTF-8 with a code page 437 form is converted, the others kept as given.
// The strings are the console's own, there for the rest of the program; argv
// itself comes back when the arguments do not fit.
char** console_arguments(int* argc, char** argv);

// Opens the file of a code page 437 name as std::fopen does: through the
// system's wide calls on Windows (std::fopen reads a name in the ANSI code
// page there), through the name's UTF-8 form elsewhere. Null when the name
// has no such form or the file does not open.
std::FILE* open_file(const char* name, const char* mode);

}  // namespace varn
