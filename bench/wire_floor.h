// The least bytes a terminal can be sent to turn one screen into another,
// found by a search of its own over the terminal's terminfo description and
// the cells alone (nothing of the terminal device's code): the rows in any
// order, every cursor move and erase the description offers, and the cells
// between written again where that is shorter. The search writes the bytes
// out, so that an emulator can replay them and show that they give the
// cells (replay_*).
#pragma once

#include <varn/console/console.h>

#include <string>

struct VTerm;

namespace varn {

// A terminal type in a locale, as its description says (set_up_kind).
struct Kind {
    const char* term;
    bool utf8;
    int colours;         // 16, 8, or 0 (filled in)
    bool erase_paints;   // bce (filled in)
    bool wraps_at_once;  // am without xenl: the bottom-right cell would scroll (filled in)
    bool line_set;       // smacs, rmacs and acsc (filled in)
    bool has_acs_block, has_acs_shade;
};

// Reads the description of kind.term (setupterm); false when there is none.
bool set_up_kind(Kind& kind);

// What the terminal holds between two updates: its attributes, character
// set and cursor (-1: not known).
struct Wire {
    bool pen_known;
    int foreground, background;  // ANSI numbers, -1 the terminal's own
    bool bold, blink, reverse;
    bool line_set;
    int row, column;
};

// The bytes that take the terminal (alternate screen, invisible cursor, the
// line-drawing set enabled outside UTF-8, one clear) and draw screen to,
// the cursor left at (cursor_row, cursor_column).
std::string floor_first_screen(const Kind& kind, const unsigned char* to, int cursor_row, int cursor_column,
                               Wire& wire);

// The least bytes found that turn screen from into screen to, the cursor
// left at (cursor_row, cursor_column); wire is the terminal's state before
// and after.
std::string floor_update(const Kind& kind, const unsigned char* from, const unsigned char* to, int cursor_row,
                         int cursor_column, Wire& wire);

// An emulator of 80 x 25 for the kind's strings (the locale's character set).
VTerm* replay_open(const Kind& kind);
void replay_close(VTerm* vt);
// Feeds bytes to the emulator; returns "" when it then shows the cells of
// screen as the kind shows them, else the first cell that differs.
std::string replay_check(VTerm* vt, const Kind& kind, const std::string& bytes, const unsigned char* screen);
// The attributes and cursor the emulator holds, into wire (its character
// set left as it was): the state another program's bytes left.
void replay_state(VTerm* vt, Wire& wire);

}  // namespace varn
