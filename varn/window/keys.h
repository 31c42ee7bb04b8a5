// Key reading and the highlight-bar menu.
//
// The key names are the toolkit's one set: what get_key and the controls
// return, and what a test's script says (<varn/testing/scripted_device.h>).
// Beside curses they cannot be: <curses.h> defines KEY_ENTER, KEY_UP,
// KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_BACKSPACE, KEY_HOME and KEY_END as
// macros with its own values, which would replace these names in every line
// after it. So a file includes either this header or <curses.h>, never both;
// every other toolkit header (the console's and the controls') may stand
// beside curses, and the toolkit itself includes no curses header here.
#pragma once

#if defined(KEY_ENTER) || defined(KEY_UP) || defined(KEY_DOWN) || defined(KEY_BACKSPACE)
#error "<varn/window/keys.h> after <curses.h>: curses defines KEY_ENTER, KEY_UP... as macros with its own values, and these names are the toolkit's key codes; include one of the two headers in a file, not both"
#else  // the rest of the header, left out after the error so that it is the only one
// The other order would be silent (a system header may redefine macros
// without a word), so <curses.h> after this header stops at its first
// declaration instead: "attempt to use poisoned initscr" means <curses.h>
// was included after <varn/window/keys.h>, whose key codes its macros would
// have replaced. The terminal's other header, <term.h>, has no key macros
// and may stand beside this one.
#pragma GCC poison initscr

#include <varn/console/console.h>
#include <varn/window/window.h>

namespace varn {

// Key codes as get_key returns them: a character code 1-255, or scan code
// x 256 for keys without a character. A key code is also a key word the
// console accepts, so a test scripts the keys under these names.
constexpr int NO_KEY = -1;
constexpr int KEY_BACKSPACE = 8;
constexpr int KEY_TAB = 9;
constexpr int KEY_ENTER = 13;
constexpr int KEY_ESC = 27;
// A key without a character is its BIOS word, scan code x 256.
constexpr int KEY_UP = KW_UP;        // 0x4800
constexpr int KEY_DOWN = KW_DOWN;    // 0x5000
constexpr int KEY_LEFT = KW_LEFT;    // 0x4B00
constexpr int KEY_RIGHT = KW_RIGHT;  // 0x4D00
constexpr int KEY_HOME = KW_HOME;
constexpr int KEY_END = KW_END;
constexpr int KEY_PAGE_UP = KW_PAGE_UP;
constexpr int KEY_PAGE_DOWN = KW_PAGE_DOWN;
constexpr int KEY_INSERT = KW_INSERT;
constexpr int KEY_DELETE = KW_DELETE;
constexpr int KEY_F1 = KW_F1;  // F1 ... F10 are 0x3B00 ... 0x4400
constexpr int KEY_F10 = KW_F10;

// The key contract: get_key and flush_keys never wait, so a screen may poll
// between computations; wait_key and every control built on it sleep until
// a key comes, waking for nothing else.

// The waiting key's code, or NO_KEY at once when none is waiting.
int get_key();

// Discards every waiting key, and one whose bytes are still arriving, and
// every waiting mouse report, at once.
void flush_keys();

// Waits for a key and returns its code (the BIOS read-key service); the
// mouse reports that come meanwhile are taken and do nothing.
int wait_key();

// The mouse as the controls take it, beside the key codes: a click (the
// left button pressed and released on one cell: it acts on the release, so
// no release is left behind for a program started next) or a wheel step,
// never a key code. Other buttons, a release elsewhere, and a release after
// a key or a wheel step came between it and its press do nothing.
constexpr int MOUSE_CLICK = 0x10000;
constexpr int MOUSE_WHEEL_UP = 0x10001;
constexpr int MOUSE_WHEEL_DOWN = 0x10002;

// Waits for a key or a click or wheel step: the key code, or one of the
// three above with *column and *row set to the screen cell.
int wait_key_or_mouse(int* column, int* row);

// The screens that wait for any key: a key's code, or KEY_ENTER for a
// click anywhere; a wheel step does nothing.
int wait_key_or_click();

// Whether screen cell (column, row) is inside win: true with *x and *y set
// to the window's column and row.
bool window_cell(const TextWindow* win, int column, int row, int* x, int* y);

// Moves a highlight bar over count entries of win, entry s on window row
// s * spacing + first_row, with the up and down arrows; *selection holds the
// entry highlighted first and, on return, the one chosen. Returns KEY_ENTER
// or KEY_ESC, with the bar painted back in the window's colour. The cursor
// stands on the bar's first cell. A click on an entry's row moves the bar
// there and chooses it as Enter; a wheel step moves it as Up or Down.
int choose_from_menu(TextWindow* win, int count, int spacing, int first_row, int* selection);

}  // namespace varn

#endif
