// A reference terminal for the tests: the bytes a program writes, read into
// cells (character, colours, erased cells' backgrounds included,
// attributes) and a cursor, and compared with the screen that was meant.
//
// libvterm does the reading. What it cannot stand for, a small model here
// does before the bytes reach it:
// - the line-drawing set (shift and designations, and SGR 11, which
//   libvterm keeps only as a font number) is drawn here, its characters
//   given to libvterm as the glyphs they show;
// - an entry that wraps at once (am without xenl) moves to the next line as
//   the last column is written, where libvterm would wait;
// - the colon form of direct colours (38:2::r:g:b) is read here;
// - libvterm always erases in the current background and attributes, as a
//   terminal with bce: an erase in reverse, or under any background but the
//   terminal's own on an entry without bce, is counted as a fault instead.
// A marker the test writes between updates (sync_marker) is taken out of the
// stream and counted, so that a test knows when an update has all arrived;
// another (size_marker) resizes the terminal where a resize came.
#pragma once

#include <ostream>
#include <string>

struct VTerm;
struct VTermScreen;

namespace varn {

// ---------------------------------------------------------------- the entries

// A terminal of the table the tests check every cell on: an entry in a
// locale, at a size.
struct TableEntry {
    const char* name;         // the test's name
    const char* term;
    bool utf8;                // a UTF-8 locale, else the C locale
    int rows, columns;
};

// The table: entries with and without bce and ech, 8, 16 and 256 colours
// and none, one that wraps at once, one with exactly 16 colours, one
// without blink, the line-drawing set as SGR 11, direct colours; at the
// screen's size and with margins.
extern const TableEntry ENTRY_TABLE[22];

inline std::ostream& operator<<(std::ostream& out, const TableEntry& entry)
{
    return out << entry.name;
}

// Builds the entries of the table that no system ships (with tic, once, in
// a folder of its own) and has the terminfo library search it before the
// system's (TERMINFO_DIRS, which children inherit). False when tic failed.
bool use_test_entries();
// Removes that folder.
void remove_test_entries();

// What a terminal entry offers, read from its terminfo description.
struct EntryTraits {
    std::string term;
    int colours;          // 16, 8 or 0, as the device counts them
    bool direct_colour;   // colours given as RGB (colors of 2^24, or RGB)
    bool erase_paints;    // bce
    bool has_ech;
    bool wraps_at_once;   // am without xenl
    bool bold, blink, reverse, can_hide_cursor;
    bool line_names[128]; // the VT100 line-drawing names acsc maps
};

// Reads the traits of TERM term (TERMINFO as the environment has it).
// False when there is no such entry.
bool read_traits(const std::string& term, EntryTraits* traits);

// How a cell shows: what a player sees in it.
struct ShownCell {
    char32_t character;    // ' ' for an empty cell
    int foreground;        // ANSI colour, -1 the terminal's own
    int background;
    bool bold, blink, reverse;
};

struct ReferenceTerminal {
    VTerm* vt;
    VTermScreen* screen;
    int rows, columns;
    bool utf8;             // the bytes are UTF-8 (else one byte a character)
    EntryTraits traits;
    std::string pending;   // bytes of a sequence not yet complete
    // The line-drawing set as the bytes so far chose it.
    bool g0_lines, g1_lines, shifted, font_lines;
    bool cursor_shows;
    int markers;           // sync markers seen
    std::string faults;    // erases a terminal of the entry would show otherwise
    // A blank inserted (ICH) where it would show otherwise: a fault unless
    // the next character written covers it.
    std::string inserted_fault;
    int inserted_row, inserted_column;
    std::string answers;   // what the terminal sends back (reports asked for), for the program
};

// A marker between updates: an OSC no terminal shows, numbered.
std::string sync_marker(int number);
// A marker where the terminal takes a new size: the bytes after it are
// read at that size.
std::string size_marker(int rows, int columns);

void reference_open(ReferenceTerminal* terminal, const EntryTraits& traits, int rows, int columns, bool utf8);
void reference_close(ReferenceTerminal* terminal);
// The terminal resized, as a window is: what it shows stays where it fits.
void reference_resize(ReferenceTerminal* terminal, int rows, int columns);
// Takes bytes written to the terminal, in any pieces, up to and with the
// next sync marker: true when one came (the bytes after it are kept for the
// next call).
bool reference_feed(ReferenceTerminal* terminal, const char* bytes, size_t length);
// What a program wrote since, read from its pseudo-terminal's master into
// the reference terminal, which answers what the program asks: 1 when a
// sync marker came with it, 0 when not, -1 when nothing came within
// timeout_ms or the program's side closed.
int reference_read(ReferenceTerminal* terminal, int master, int timeout_ms);
// The keys a test types on the reference terminal.
enum class TypedKey { down, up, enter, escape };
// The bytes the terminal sends for the key, in the mode the program asked
// for (cursor keys, keypad).
std::string reference_key(ReferenceTerminal* terminal, TypedKey key);
ShownCell reference_cell(const ReferenceTerminal& terminal, int row, int column);
void reference_cursor(const ReferenceTerminal& terminal, int* row, int* column);
// A row's characters as UTF-8.
std::string reference_row_text(const ReferenceTerminal& terminal, int row);

// The screen that was meant: the cells (ScreenBuffer's layout) and the
// cursor (screen row and column, whether it is to show) centred in the
// terminal, as a player must see them on the entry.
struct MeantScreen {
    const unsigned char* cells;
    int cursor_row, cursor_column;
    bool cursor_wanted;
};

// How one cell of the screen must show on the entry, in a UTF-8 locale or
// the C locale.
ShownCell meant_cell(const EntryTraits& traits, bool utf8, const unsigned char* cell);

// Every cell of the terminal and the cursor compared with the screen that
// was meant, margins included; empty when all match, else the first cells
// that differ, each with both looks.
std::string compare_screen(const ReferenceTerminal& terminal, const MeantScreen& meant);

}  // namespace varn
