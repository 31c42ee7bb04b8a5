// The terminal device's screen: ScreenBuffer encoded into the terminal's own
// bytes over its terminfo description, cell by cell, in its colours and
// character set, centred in a larger terminal and replaced by a notice in a
// smaller one.
//
// The device keeps what the terminal shows (shown[]); an update sends only
// the cells that show differently, row by row in the order that sends fewest
// bytes, each run of them reached by the cheapest cursor move the terminal
// has, each run of blanks erased where that is shorter, and each change of
// attributes as one SGR of what changed (tty_output.cpp), and ends with the
// cursor on the screen's focus; it goes out as one write from one buffer.
// Only what the entry offers and every terminal taking it does: no rep, no
// tabs, no line-drawing set in a UTF-8 locale (bench/README.md says why).
#include <varn/console/colours.h>
#include <varn/console/cp437.h>
#include <varn/console/device.h>
#include "devices/small_notice.h"
#include "devices/tty/tty.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <ctime>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

// Last: its capability macros (restore_cursor among them) would shadow the
// console's names.
#include "devices/tty/terminfo.h"

namespace varn {

// ---------------------------------------------------------------- colours

void set_up_colours()
{
    // NO_COLOR set and not empty: the screen as on a monochrome terminal,
    // the convention terminal programs follow.
    const char* no_colour = std::getenv("NO_COLOR");
    int colours = tigetnum("colors");
    // Colours only with a way back to the terminal's own (op, or sgr0).
    bool settable = capability("setaf") != nullptr && capability("setab") != nullptr &&
                    (capability("op") != nullptr || capability("sgr0") != nullptr);
    if ((no_colour != nullptr && *no_colour != 0) || !settable)
        tty.colours = 0;
    else
        tty.colours = colours >= 16 ? 16 : colours >= 8 ? 8 : 0;
    // A direct-colour terminal indexes no palette of 2^24 entries: setaf
    // takes the colour's RGB value.
    caps.direct_colour = tty.colours == 16 && (colours >= 0x1000000 || tigetflag("RGB") > 0);
    look_up_capabilities();
}

// The pen of an attribute byte, and whether its text shows at all.
static Pen cell_pen(unsigned char attribute, bool* invisible)
{
    CellColours look = cell_colours(attribute, tty.colours);
    Pen pen = {look.foreground, look.background, look.bold, look.blink, look.reverse};
    if (tty.colours == 0)
        pen.foreground = pen.background = -1;
    *invisible = look.invisible;
    if (look.invisible) {
        // Only the background shows (without colours, only reverse video).
        pen.bold = pen.blink = false;
        if (tty.colours > 0)
            pen.foreground = (look.background + 7) % 8;
    }
    return pen;
}

// ---------------------------------------------------------------- glyphs

// How each code page 437 byte is drawn: its bytes in the locale's character
// set, or a character of the terminal's line-drawing set.
static struct {
    char bytes[256][MB_LEN_MAX];
    unsigned char length[256];
    bool line_set[256];  // bytes[] is a character of the line-drawing set
} glyphs;

// Whether the locale's character set has the character.
static bool locale_has(wchar_t character)
{
    if (tty.utf8)
        return true;
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    return std::wcrtomb(bytes, character, &state) != static_cast<size_t>(-1);
}

// The VT100 line-drawing character of a line or block glyph (the name
// terminfo's acsc maps to the terminal's own), or 0; double and mixed lines
// take the single ones.
static char line_drawing(char16_t glyph)
{
    switch (glyph) {
    case 0x2500: case 0x2550:
        return 'q';
    case 0x2502: case 0x2551:
        return 'x';
    case 0x250C: case 0x2552: case 0x2553: case 0x2554:
        return 'l';
    case 0x2510: case 0x2555: case 0x2556: case 0x2557:
        return 'k';
    case 0x2514: case 0x2558: case 0x2559: case 0x255A:
        return 'm';
    case 0x2518: case 0x255B: case 0x255C: case 0x255D:
        return 'j';
    case 0x251C: case 0x255E: case 0x255F: case 0x2560:
        return 't';
    case 0x2524: case 0x2561: case 0x2562: case 0x2563:
        return 'u';
    case 0x252C: case 0x2564: case 0x2565: case 0x2566:
        return 'w';
    case 0x2534: case 0x2567: case 0x2568: case 0x2569:
        return 'v';
    case 0x253C: case 0x256A: case 0x256B: case 0x256C:
        return 'n';
    case 0x2588:
        return '0';
    case 0x2591: case 0x2592: case 0x2593:
        return 'a';
    default:
        return 0;
    }
}

// The terminal's character for a VT100 line-drawing one, from acsc, or 0.
static char terminal_line_character(char vt100)
{
    const char* map = capability("acsc");
    if (map == nullptr || caps.smacs == nullptr || caps.rmacs == nullptr)
        return 0;
    for (const char* c = map; c[0] != 0 && c[1] != 0; c += 2) {
        if (c[0] != vt100)
            continue;
        // A control byte (C0, DEL, C1) would move the cursor or start a
        // sequence, and a space is no line: the stand-in is drawn instead.
        unsigned char shown = static_cast<unsigned char>(c[1]);
        return shown <= 0x20 || (shown >= 0x7f && shown < 0xa0) ? 0 : c[1];
    }
    return 0;
}

// The code page 437 glyphs of East-Asian ambiguous width, one bit a byte
// (bit b of word w for byte 32 w + b): a terminal set up for CJK text draws
// them two cells wide. All the lines and blocks are among them.
static const unsigned AMBIGUOUS_WIDTH[8] = {0xFF343AE8, 0x00000000, 0x00000000, 0x00000000,
                                            0x00A62526, 0xFFFE39CF, 0xBFFFFFFF, 0x7DCFFFBF};

static bool ambiguous_width(int byte)
{
    return (AMBIGUOUS_WIDTH[byte / 32] >> (byte % 32) & 1) != 0;
}

// The terminal draws the glyphs it is measured on (the line glyphs in a
// UTF-8 locale, the line-drawing set elsewhere) two cells wide: they are
// drawn as stand-ins, so that frames hold.
static bool drawn_wide;

void set_up_glyphs()
{
    // The locale decides: UTF-8 gets the glyphs; any other character set
    // gets lines and blocks from the terminal's own line-drawing set, the
    // characters it has, and stand-ins for the rest.
    const char* codeset = nl_langinfo(CODESET);
    tty.utf8 = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
    for (int byte = 0; byte < 256; ++byte) {
        char16_t glyph = CP437_GLYPHS[byte];
        char line = tty.utf8 || drawn_wide ? 0 : terminal_line_character(line_drawing(glyph));
        if (drawn_wide && (tty.utf8 ? ambiguous_width(byte) : line_drawing(glyph) != 0)) {
            glyphs.line_set[byte] = false;
            glyphs.bytes[byte][0] = CP437_STAND_INS[byte];
            glyphs.length[byte] = 1;
            continue;
        }
        glyphs.line_set[byte] = line != 0;
        if (line != 0) {
            glyphs.bytes[byte][0] = line;
            glyphs.length[byte] = 1;
        } else if (tty.utf8) {
            glyphs.length[byte] = static_cast<unsigned char>(utf8_encode(glyph, glyphs.bytes[byte]));
        } else {
            std::mbstate_t state{};
            size_t length = locale_has(glyph) ? std::wcrtomb(glyphs.bytes[byte], glyph, &state) : 0;
            if (length == 0 || length == static_cast<size_t>(-1)) {
                glyphs.bytes[byte][0] = CP437_STAND_INS[byte];
                length = 1;
            }
            glyphs.length[byte] = static_cast<unsigned char>(length);
        }
    }
}

// How long the terminal has to answer where its cursor is, at start.
constexpr int WIDTH_ANSWER_MS = 200;

// Reads the terminal's report of the cursor ("ESC [ row ; column R") within
// the time left until deadline (monotonic ms); its column, or 0 for none.
// Every other byte that comes meanwhile (keys typed) is kept as pending
// input, in order.
static int read_cursor_report(long long deadline)
{
    char report[16];
    int length = 0;
    for (;;) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        long long left = deadline - (static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
        if (left <= 0 || ending_signal != 0)
            break;
        struct pollfd in = {STDIN_FILENO, POLLIN, 0};
        if (poll(&in, 1, static_cast<int>(left)) <= 0)
            continue;
        char byte;
        ssize_t got = read(STDIN_FILENO, &byte, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got != 1)
            break;
        report[length++] = byte;
        bool fits = (length == 1 && byte == '\033') || (length == 2 && byte == '[') ||
                    (length > 2 && length < static_cast<int>(sizeof report) &&
                     ((byte >= '0' && byte <= '9') || byte == ';' || byte == 'R'));
        if (fits && byte == 'R') {
            report[length] = 0;
            const char* column = std::strchr(report, ';');
            return column != nullptr ? std::atoi(column + 1) : 0;
        }
        if (fits)
            continue;
        // Not the report: keys, kept for the input; an Esc among them may
        // start the report (a lone Esc typed just before it).
        bool restart = byte == '\033';
        for (int i = 0; i < length - (restart ? 1 : 0) && tty.pending_length < PENDING_SIZE; ++i)
            tty.pending[tty.pending_length++] = static_cast<unsigned char>(report[i]);
        length = 0;
        if (restart)
            report[length++] = byte;
    }
    for (int i = 0; i < length && tty.pending_length < PENDING_SIZE; ++i)
        tty.pending[tty.pending_length++] = static_cast<unsigned char>(report[i]);
    return 0;
}

void measure_glyph_width()
{
    // Asked where the entry says how (u7, answered in u6's form), on a
    // terminal, from its second row: a report from the first row
    // ("ESC [ 1 ; 2 R") reads the same as Shift-F3.
    drawn_wide = false;
    const char* ask = capability("u7");
    const char* answer = capability("u6");
    if (!tty.have_own_modes || ask == nullptr || answer == nullptr || std::strcmp(answer, "\033[%i%d;%dR") != 0 ||
        tty.term_rows < 2 || tty.term_columns < 3)
        return;
    const int line = 0xC4;  // a horizontal line
    if (!tty.utf8 && !glyphs.line_set[line])
        return;
    move_to(1, 0);
    if (!tty.utf8)
        set_line_set(true);
    put_bytes(glyphs.bytes[line], glyphs.length[line]);
    if (!tty.utf8)
        set_line_set(false);
    send(ask);
    flush_output();
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    int column = read_cursor_report(static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000 + WIDTH_ANSWER_MS);
    // No answer in time: narrow, as nearly every terminal draws them.
    drawn_wide = column >= 3;
    if (drawn_wide)
        set_up_glyphs();
    forget_terminal_state();
}

// ---------------------------------------------------------------- looks

// How a cell shows: its glyph and pen. A blank (not in reverse) shows only
// its background: its foreground, bold and blink cannot be seen, and a space
// is a space in either character set.
struct Look {
    unsigned char character;  // the code page 437 byte drawn (a blank for invisible text)
    Pen pen;
    bool blank;
};

static Look look_of(const unsigned char* cell)
{
    bool invisible;
    Look look;
    look.pen = cell_pen(cell[1], &invisible);
    look.character = invisible ? ' ' : cell[0];
    look.blank = glyphs.length[look.character] == 1 && glyphs.bytes[look.character][0] == ' ' &&
                 !glyphs.line_set[look.character] && !look.pen.reverse;
    return look;
}

static bool same_look(const Look& a, const Look& b)
{
    if (a.blank || b.blank)
        return a.blank && b.blank && a.pen.background == b.pen.background;
    return a.character == b.character && same_pen(a.pen, b.pen);
}

// Whether the cell at offset shows on the terminal as ScreenBuffer has it.
static bool cell_unchanged(int offset)
{
    if (terminal.shown[offset] == ScreenBuffer[offset] && terminal.shown[offset + 1] == ScreenBuffer[offset + 1])
        return true;
    return same_look(look_of(terminal.shown + offset), look_of(ScreenBuffer + offset));
}

// Whether writing the look's glyph now, in the terminal's current
// attributes and character set, shows it right.
static bool pen_shows(const Look& look)
{
    if (!terminal.pen_known)
        return false;
    if (look.blank)
        return !terminal.pen.reverse && terminal.pen.background == look.pen.background &&
               (tty.utf8 || caps.smacs == nullptr || (terminal.line_set_known && !terminal.line_set));
    bool set_right = tty.utf8 || caps.smacs == nullptr ||
                     (terminal.line_set_known && terminal.line_set == glyphs.line_set[look.character]);
    return set_right && same_pen(terminal.pen, look.pen);
}

// Whether an erase (ech, el) leaves blanks in pen: the terminal paints them
// in the current background (bce), or pen is the terminal's own.
static bool erase_gives(const Pen& pen)
{
    return !pen.reverse && (caps.erase_paints || pen.background < 0);
}

// ---------------------------------------------------------------- cells

// The bytes of the cells from the cursor to column x of screen row row,
// when they are unchanged and show right written again as they stand (the
// current attributes, the current character set); null otherwise.
static const char* rewrite_bytes(int row, int x, char* bytes, int capacity)
{
    int first = terminal.column - tty.origin_column;
    int last = x - tty.origin_column;
    if (!terminal.shown_valid || first < 0 || first >= last || last > SCREEN_COLUMNS)
        return nullptr;
    int length = 0;
    for (int column = first; column < last; ++column) {
        int offset = (row * SCREEN_COLUMNS + column) * 2;
        Look look = look_of(ScreenBuffer + offset);
        int size = glyphs.length[look.character];
        if (!cell_unchanged(offset) || !pen_shows(look) || length + size >= capacity)
            return nullptr;
        std::memcpy(bytes + length, glyphs.bytes[look.character], static_cast<size_t>(size));
        length += size;
    }
    bytes[length] = 0;
    return bytes;
}

// Moves to column x of screen row row, where a changed cell is.
static void move_to_cell(int row, int x)
{
    char bytes[64];
    int y = tty.origin_row + row;
    // Also after a move up or down, which keeps the column.
    move_to(y, x, terminal.row >= 0 ? rewrite_bytes(row, x, bytes, sizeof bytes) : nullptr);
}

// The attributes to write or erase the blank at column of screen row row
// in: only its background shows, so those of the glyph sent next where it
// follows on the same background (one change of attributes for both), else
// the current ones with its background.
static Pen blank_pen(int row, int column, const Look& blank, bool all)
{
    for (int next = column + 1; next < SCREEN_COLUMNS; ++next) {
        int offset = (row * SCREEN_COLUMNS + next) * 2;
        if (!all && cell_unchanged(offset))
            continue;
        Look look = look_of(ScreenBuffer + offset);
        if (look.blank && look.pen.background == blank.pen.background)
            continue;
        if (!look.blank && look.pen.background == blank.pen.background && !look.pen.reverse)
            return look.pen;
        break;
    }
    if (!terminal.pen_known)
        return blank.pen;
    Pen pen = terminal.pen;
    pen.background = blank.pen.background;
    pen.reverse = false;
    return pen;
}

// Writes a cell's glyph at the cursor in pen (its own, or for a blank one
// with its background) and its character set (a blank never in the
// line-drawing set, where a space may show as anything).
static void write_look(const Look& look, const Pen& pen)
{
    if (!pen_shows(look)) {
        set_pen(pen);
        if (!tty.utf8 && caps.smacs != nullptr)
            set_line_set(glyphs.line_set[look.character]);
    }
    put_bytes(glyphs.bytes[look.character], glyphs.length[look.character]);
    advance_cursor();
}

// Places the terminal's bottom-right cell (screen cell row, column) where
// writing it would scroll, as terminals without a margin to wait in allow:
// its glyph written one cell to the left, then the glyph of that cell
// inserted before it, which pushes it into the corner without writing
// there. Left out where the terminal cannot insert.
static void put_bottom_right(int row, int column)
{
    bool insert_mode = caps.smir != nullptr && caps.rmir != nullptr;
    if (!insert_mode && caps.ich == nullptr && caps.ich1 == nullptr)
        return;
    int y = tty.origin_row + row;
    int x = tty.origin_column + column;
    int offset = (row * SCREEN_COLUMNS + column) * 2;
    move_to(y, x - 1);
    Look corner = look_of(ScreenBuffer + offset);
    write_look(corner, corner.pen);
    move_to(y, x - 1);
    Look left = look_of(ScreenBuffer + offset - 2);
    // The pen first: some terminals take no attribute change in insert mode.
    if (!pen_shows(left)) {
        set_pen(left.pen);
        if (!tty.utf8 && caps.smacs != nullptr)
            set_line_set(glyphs.line_set[left.character]);
    }
    if (insert_mode)
        send(caps.smir);
    else if (caps.ich != nullptr)
        send_expanded(caps.ich, 1);
    else
        send(caps.ich1);
    write_look(left, left.pen);
    if (insert_mode || caps.ich == nullptr)
        send(caps.ip);
    if (insert_mode)
        send(caps.rmir);
}

// Sends the changed cells of one screen row; every cell when all.
static void send_row(int row, bool all)
{
    int y = tty.origin_row + row;
    for (int column = 0; column < SCREEN_COLUMNS; ++column) {
        int offset = (row * SCREEN_COLUMNS + column) * 2;
        if (!all && cell_unchanged(offset))
            continue;
        int x = tty.origin_column + column;
        // The bottom-right cell of a terminal that wraps at once would
        // scroll when written: placed by an insert where the terminal can.
        if (caps.wraps_at_once && y == tty.term_rows - 1 && x == tty.term_columns - 1) {
            if (column > 0)
                put_bottom_right(row, column);
            continue;
        }
        Look look = look_of(ScreenBuffer + offset);
        // A run of blanks on one background, erased where that is cheaper
        // than writing them and gives the right background. The erase may
        // take unchanged cells that show as the same blank with it (to the
        // last changed one, or with el to the line's end).
        if (look.blank && erase_gives(look.pen) && (caps.ech != nullptr || caps.el != nullptr)) {
            int stretch = 1, run = 1;
            while (column + stretch < SCREEN_COLUMNS) {
                int next = offset + stretch * 2;
                Look next_look = look_of(ScreenBuffer + next);
                if (!next_look.blank || next_look.pen.background != look.pen.background)
                    break;
                ++stretch;
                if (all || !cell_unchanged(next))
                    run = stretch;
            }
            bool to_end = x + stretch == tty.term_columns && caps.el != nullptr;
            if (to_end)
                run = stretch;
            int erase_cost = to_end                ? sent_length(caps.el)
                             : caps.ech != nullptr ? expanded_length(caps.ech, run)
                                                   : INT_MAX / 4;
            // Cheaper than the blanks, with the move past them where more of
            // the row follows.
            bool more = false;
            for (int after = column + run; after < SCREEN_COLUMNS && !more; ++after)
                more = all || !cell_unchanged((row * SCREEN_COLUMNS + after) * 2);
            int move_past = !more ? 0 : caps.cuf != nullptr ? expanded_length(caps.cuf, run) : run;
            if (erase_cost + move_past < run) {
                move_to_cell(row, x);
                if (!pen_shows(look))
                    set_pen(blank_pen(row, column, look, all));
                if (to_end)
                    send(caps.el);
                else
                    send_expanded(caps.ech, run);
                column += run - 1;
                continue;
            }
        }
        move_to_cell(row, x);
        write_look(look, look.blank ? blank_pen(row, column, look, all) : look.pen);
    }
}

// Sends the changed rows from first_row round the screen, a row down (step
// 1) or up (-1) at a time, then moves the cursor to the focus.
static void send_rows(int first_row, int step, bool all)
{
    for (int k = 0; k < SCREEN_ROWS; ++k)
        send_row((first_row + step * k + SCREEN_ROWS) % SCREEN_ROWS, all);
    move_to(tty.origin_row + cursor_position.row, tty.origin_column + cursor_position.column);
}

// ---------------------------------------------------------------- layout

// The notice shown instead of the screen in a terminal too small for it.
// The cursor stands on its first letter.
static void draw_notice()
{
    static SmallNotice notice;
    // The multiplication sign is of ambiguous width too.
    wchar_t times = locale_has(L'\u00D7') && !drawn_wide ? L'\u00D7' : L'x';
    lay_out_small_notice(tty.term_columns, tty.term_rows, times, &notice);
    for (int line = 0; line < notice.line_count && notice.top + line < tty.term_rows; ++line) {
        move_to(notice.top + line, notice.indents[line]);
        for (int i = 0; i < notice.lengths[line]; ++i) {
            char bytes[MB_LEN_MAX];
            std::mbstate_t state{};
            size_t size = std::wcrtomb(bytes, notice.text[notice.starts[line] + i], &state);
            if (size != static_cast<size_t>(-1))
                put_bytes(bytes, static_cast<int>(size));
        }
        terminal.column = -1;
    }
    if (notice.line_count > 0)
        move_to(notice.top, notice.indents[0]);
}

void lay_out()
{
    tty.too_small = tty.term_rows < SCREEN_ROWS || tty.term_columns < SCREEN_COLUMNS;
    tty.exact_fit = tty.term_rows == SCREEN_ROWS && tty.term_columns == SCREEN_COLUMNS;
    tty.origin_row = tty.too_small ? 0 : (tty.term_rows - SCREEN_ROWS) / 2;
    tty.origin_column = tty.too_small ? 0 : (tty.term_columns - SCREEN_COLUMNS) / 2;
    terminal.shown_valid = false;
    tty.notice_shown = false;
    // Drawn anew from a known state: the next update sets every attribute.
    forget_terminal_state();
}

// The size a number of the environment gives, or 0.
static int environment_size(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr)
        return 0;
    char* end = nullptr;
    long number = std::strtol(value, &end, 10);
    return end != value && *end == 0 && number > 0 && number <= 65535 ? static_cast<int>(number) : 0;
}

void read_size()
{
    // The terminal's own report wins; LINES and COLUMNS, then the terminal's
    // description, stand in only where it has none. Nothing is sized by the
    // answer: only the 80 x 25 screen is ever drawn.
    int rows = tty.term_rows;
    struct winsize size;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        tty.term_rows = size.ws_row;
        tty.term_columns = size.ws_col;
    } else {
        tty.term_rows = environment_size("LINES");
        tty.term_columns = environment_size("COLUMNS");
        if (tty.term_rows == 0)
            tty.term_rows = tigetnum("lines") > 0 ? tigetnum("lines") : 24;
        if (tty.term_columns == 0)
            tty.term_columns = tigetnum("cols") > 0 ? tigetnum("cols") : 80;
    }
    // A scroll region set for the old size (ours, after a child) may survive
    // a resize, and a line feed at its foot would scroll: the whole terminal
    // again, which puts the cursor somewhere else.
    const char* region = capability("csr");
    if (rows != 0 && rows != tty.term_rows && region != nullptr) {
        send_expanded(region, 0, tty.term_rows - 1);
        forget_terminal_state();
    }
}

// The most cells of a row or rows blanked where the entry has no clear
// (nor el): a terminal of absurd size is blanked only this far.
constexpr int MOST_BLANKED = 1024;

// Clears the whole terminal in the current attributes, the cursor left at
// its top left: by the terminal's clear, else from its top left with ed,
// else row by row with el or blanks.
static void clear_terminal()
{
    if (caps.clear != nullptr) {
        send(caps.clear);
        return;
    }
    const char* to_end = capability("ed");
    if (to_end != nullptr) {
        move_to(0, 0);
        send(to_end);
        return;
    }
    static const char BLANKS[] = "                                                                ";
    if (caps.el == nullptr && !tty.utf8 && caps.smacs != nullptr)
        set_line_set(false);
    int rows = tty.term_rows < MOST_BLANKED ? tty.term_rows : MOST_BLANKED;
    for (int y = 0; y < rows; ++y) {
        move_to(y, 0);
        if (caps.el != nullptr) {
            send(caps.el);
            continue;
        }
        // Never the bottom-right cell of a terminal that would scroll.
        int width = tty.term_columns < MOST_BLANKED ? tty.term_columns : MOST_BLANKED;
        if (caps.wraps_at_once && y == tty.term_rows - 1 && width == tty.term_columns)
            --width;
        for (int done = 0; done < width; done += static_cast<int>(sizeof BLANKS) - 1) {
            int part = width - done < static_cast<int>(sizeof BLANKS) - 1 ? width - done
                                                                              : static_cast<int>(sizeof BLANKS) - 1;
            put_bytes(BLANKS, part);
        }
        terminal.row = terminal.column = -1;
    }
    move_to(0, 0);
}

void clear_to_terminal_colours()
{
    set_terminal_pen();
    clear_terminal();
    terminal.row = terminal.column = 0;
    terminal.shown_valid = false;
}

static bool cursor_wanted()
{
    return cursor_shape.start <= cursor_shape.end && cursor_shape.start < 16;
}

static void show_cursor(bool shown)
{
    if (terminal.cursor_known && shown == terminal.cursor_shown)
        return;
    send(shown ? caps.cnorm : caps.civis);
    terminal.cursor_shown = shown;
    terminal.cursor_known = true;
}

// Whether the screen is wholly blank in 0x07, as the screen a game starts
// on: shown as the terminal's own clear.
static bool screen_is_blank()
{
    for (int offset = 0; offset < SCREEN_BYTES; offset += 2) {
        if ((ScreenBuffer[offset] != ' ' && ScreenBuffer[offset] != 0) || ScreenBuffer[offset + 1] != 0x07)
            return false;
    }
    return true;
}

// Shows the too-small notice, once after each lay-out (again when forced).
static bool present_notice(bool force)
{
    if (tty.notice_shown && !force)
        return false;
    show_cursor(false);
    clear_to_terminal_colours();
    draw_notice();
    flush_output();
    tty.notice_shown = true;
    terminal.blank_shown = false;
    return true;
}

// Sends the cells that show differently from what the terminal shows
// (every one when force); returns whether anything was sent.
static bool present_cells(bool force)
{
    bool blank = screen_is_blank();
    if (blank != terminal.blank_shown || force)
        terminal.shown_valid = false;
    bool changed = false;
    bool all = false;
    if (!terminal.shown_valid && blank) {
        // The terminal's own clear, the cursor at its top left.
        clear_to_terminal_colours();
        terminal.blank_shown = true;
        changed = true;
    } else if (!terminal.shown_valid) {
        // Cleared in the screen's blank where that can be told to the
        // terminal (it fills the terminal, and an erase paints), so that
        // blanks need not be sent; else in the terminal's own colours.
        bool invisible;
        Pen blank_pen = cell_pen(0x07, &invisible);
        bool painted = same_pen(blank_pen, TERMINAL_PEN) || (tty.exact_fit && caps.erase_paints);
        if (painted)
            set_pen(blank_pen);
        else
            set_terminal_pen();
        clear_terminal();
        terminal.row = terminal.column = 0;
        terminal.blank_shown = false;
        for (int offset = 0; offset < SCREEN_BYTES; offset += 2) {
            terminal.shown[offset] = ' ';
            terminal.shown[offset + 1] = 0x07;
        }
        all = !painted;
        // What the clear left is known where it painted the screen's blank:
        // unchanged blanks between runs may be written again as moves.
        terminal.shown_valid = painted;
        changed = true;
    }
    if (!terminal.blank_shown) {
        // The rows in the order that sends fewest bytes, with the cursor's
        // way to the focus, of four: down the screen or up it, from its edge
        // or from beside the focus round to the focus's own row (a bar
        // moved up is written lower row first; a row whose attributes are
        // already set goes first). Each is gathered whole and taken back,
        // then the shortest sent (a flush midway would leave no choice).
        int focus = cursor_position.row >= 0 && cursor_position.row < SCREEN_ROWS ? cursor_position.row : 0;
        const int orders[4][2] = {{0, 1}, {(focus + 1) % SCREEN_ROWS, 1}, {SCREEN_ROWS - 1, -1},
                                  {(focus + SCREEN_ROWS - 1) % SCREEN_ROWS, -1}};
        int start = output_length();
        TerminalState before = terminal;
        int best = 0, best_bytes = INT_MAX;
        for (int order = 0; order < 4; ++order) {
            send_rows(orders[order][0], orders[order][1], all);
            if (output_length() < start)
                break;
            if (output_length() - start < best_bytes) {
                best = order;
                best_bytes = output_length() - start;
            }
            drop_output_after(start);
            terminal = before;
        }
        if (output_length() == start)
            send_rows(orders[best][0], orders[best][1], all);
        changed = changed || output_length() != start;
    }
    std::memcpy(terminal.shown, ScreenBuffer, sizeof terminal.shown);
    terminal.shown_valid = true;
    return changed;
}

bool present(bool force)
{
    if (recover_cut_output())
        force = true;
    if (tty.too_small)
        return present_notice(force);
    // Every poll for a key presents: cells that are byte for byte as last
    // sent are passed over without looking at how each one shows.
    bool unchanged = !force && terminal.shown_valid && std::memcmp(terminal.shown, ScreenBuffer, sizeof terminal.shown) == 0;
    bool changed = !unchanged && present_cells(force);
    // The cursor last, visible or not, where the focus is: a screen reader
    // follows it. On the terminal's own clear it stands at the top left.
    int before = output_length();
    show_cursor(cursor_wanted());
    if (terminal.blank_shown)
        move_to(0, 0);
    else
        move_to(tty.origin_row + cursor_position.row, tty.origin_column + cursor_position.column);
    changed = changed || output_length() != before;
    flush_output();
    return changed;
}

bool device_present()
{
    if (!tty.open || tty.released)
        return false;
    // A screen that changes while a resize waits for its burst to end is
    // drawn for the size the terminal has now, never laid out for the one
    // before; of the same size, the burst's one repaint still comes when it
    // has settled.
    if (resize_seen) {
        int laid_rows = tty.term_rows, laid_columns = tty.term_columns;
        read_size();
        if (laid_rows != tty.term_rows || laid_columns != tty.term_columns) {
            resize_seen = 0;
            lay_out();
            return present(true);
        }
    }
    return present(false);
}

void hand_over_screen()
{
    recover_cut_output();
    if (!tty.too_small && !terminal.blank_shown)
        move_to(tty.origin_row, tty.origin_column);
    set_terminal_pen();
    show_cursor(true);
    flush_output();
}

}  // namespace varn
