// Key reading and the highlight-bar menu.
#pragma once

#include <varn/window/window.h>

// Key codes as get_key returns them: a character code 1-255, or scan code
// x 256 for keys without a character.
constexpr int NO_KEY = -1;
constexpr int KEY_BACKSPACE = 8;
constexpr int KEY_ENTER = 13;
constexpr int KEY_ESC = 27;
constexpr int KEY_UP = 0x4800;
constexpr int KEY_DOWN = 0x5000;
constexpr int KEY_LEFT = 0x4B00;
constexpr int KEY_RIGHT = 0x4D00;

// The key contract: get_key and flush_keys never wait, so a screen may poll
// between computations; wait_key and every control built on it sleep until
// a key comes, waking for nothing else.

// The waiting key's code, or NO_KEY at once when none is waiting.
int get_key();

// Discards every waiting key, and one whose bytes are still arriving, at once.
void flush_keys();

// Waits for a key and returns its code (the BIOS read-key service).
int wait_key();

// Moves a highlight bar over count entries of win, entry s on window row
// s * spacing + first_row, with the up and down arrows; *selection holds the
// entry highlighted first and, on return, the one chosen. Returns KEY_ENTER
// or KEY_ESC, with the bar painted back in the window's colour. The cursor
// stands on the bar's first cell.
int choose_from_menu(TextWindow* win, int count, int spacing, int first_row, int* selection);
