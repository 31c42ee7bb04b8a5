// The terminal device's screen: ScreenBuffer shown on the curses screen,
// cell by cell, in the terminal's colours and character set, centred in a
// larger terminal and replaced by a notice in a smaller one.
#include <varn/console/colours.h>
#include <varn/console/cp437.h>
#include <varn/console/device.h>
#include <varn/console/tty.h>

#include <climits>
#include <cstring>
#include <cwchar>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

// ---------------------------------------------------------------- colours

// Colour pairs: one per (foreground, background) in terminal colours. On 16
// colours a same-colour pair is never needed (such text is invisible); on 8,
// a bright foreground on its own base colour is that colour in bold, so all
// 64 are wanted, and a terminal with 64 pairs (pair 0 is the terminal's own)
// has room for 63: bright white on light grey then shows as a blank.
static int pair_number(int foreground, int background)
{
    return 1 + background * (tty.colours >= 16 ? 16 : 8) + foreground;
}

static bool pair_exists(int foreground, int background)
{
    return pair_number(foreground, background) < COLOR_PAIRS && (tty.colours == 8 || foreground != background);
}

void set_up_colours()
{
    tty.colours = 0;
    if (!has_colors() || start_color() == ERR)
        return;
    if (COLORS >= 16 && COLOR_PAIRS > 128)
        tty.colours = 16;
    else if (COLORS >= 8 && COLOR_PAIRS >= 64)
        tty.colours = 8;
    else
        return;
    // Pair 0, what curses goes back to after every update and what a child
    // and the shell find, is the terminal's own colours.
    use_default_colors();
    for (int background = 0; background < 8; ++background) {
        for (int foreground = 0; foreground < tty.colours; ++foreground) {
            if (pair_exists(foreground, background))
                init_pair(static_cast<short>(pair_number(foreground, background)), static_cast<short>(foreground),
                          static_cast<short>(background));
        }
    }
}

// The look of a cell: its colours and curses attributes.
static CellColours cell_look(unsigned char attribute)
{
    CellColours look = cell_colours(attribute, tty.colours);
    if (tty.colours == 8 && look.foreground == look.background && !pair_exists(look.foreground, look.background))
        look.invisible = true;
    if (look.invisible) {
        // Only the background shows (without colours, only reverse video).
        look.bold = look.blink = false;
        look.foreground = (look.background + 7) % 8;
    }
    return look;
}

static attr_t curses_attributes(const CellColours& look)
{
    return (look.bold ? A_BOLD : A_NORMAL) | (look.blink ? A_BLINK : A_NORMAL) | (look.reverse ? A_REVERSE : A_NORMAL);
}

static short curses_pair(const CellColours& look)
{
    return tty.colours > 0 ? static_cast<short>(pair_number(look.foreground, look.background)) : 0;
}

// ---------------------------------------------------------------- glyphs

// How each code page 437 byte is drawn: a character of the terminal's own
// line-drawing set, or (when that is 0) a character of the locale.
static chtype line_forms[256];
static wchar_t characters[256];

// Whether the locale's character set has the character.
static bool locale_has(wchar_t character)
{
    if (tty.utf8)
        return true;
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    return std::wcrtomb(bytes, character, &state) != static_cast<size_t>(-1);
}

// The line and block characters of the terminal's line-drawing set, by the
// Unicode glyph they stand for; double and mixed lines take the single ones.
static chtype line_drawing(char16_t glyph)
{
    switch (glyph) {
    case 0x2500: case 0x2550:
        return ACS_HLINE;
    case 0x2502: case 0x2551:
        return ACS_VLINE;
    case 0x250C: case 0x2552: case 0x2553: case 0x2554:
        return ACS_ULCORNER;
    case 0x2510: case 0x2555: case 0x2556: case 0x2557:
        return ACS_URCORNER;
    case 0x2514: case 0x2558: case 0x2559: case 0x255A:
        return ACS_LLCORNER;
    case 0x2518: case 0x255B: case 0x255C: case 0x255D:
        return ACS_LRCORNER;
    case 0x251C: case 0x255E: case 0x255F: case 0x2560:
        return ACS_LTEE;
    case 0x2524: case 0x2561: case 0x2562: case 0x2563:
        return ACS_RTEE;
    case 0x252C: case 0x2564: case 0x2565: case 0x2566:
        return ACS_TTEE;
    case 0x2534: case 0x2567: case 0x2568: case 0x2569:
        return ACS_BTEE;
    case 0x253C: case 0x256A: case 0x256B: case 0x256C:
        return ACS_PLUS;
    case 0x2588:
        return ACS_BLOCK;
    case 0x2591: case 0x2592: case 0x2593:
        return ACS_CKBOARD;
    default:
        return 0;
    }
}

void set_up_glyphs()
{
    // The locale decides, as in every curses program: UTF-8 gets the glyphs;
    // any other character set gets lines and blocks from the terminal's own
    // line-drawing set, the characters it has, and stand-ins for the rest.
    const char* codeset = nl_langinfo(CODESET);
    tty.utf8 = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
    for (int byte = 0; byte < 256; ++byte) {
        char16_t glyph = CP437_GLYPHS[byte];
        line_forms[byte] = tty.utf8 ? 0 : line_drawing(glyph);
        characters[byte] = locale_has(glyph) ? static_cast<wchar_t>(glyph) : static_cast<wchar_t>(CP437_STAND_INS[byte]);
    }
}

// ---------------------------------------------------------------- cells

// Puts one cell on the curses screen.
static void draw_cell(int column, int row)
{
    unsigned char character = ScreenBuffer[(row * SCREEN_COLUMNS + column) * 2];
    unsigned char attribute = ScreenBuffer[(row * SCREEN_COLUMNS + column) * 2 + 1];
    CellColours look = cell_look(attribute);
    attr_t attrs = curses_attributes(look);
    short pair = curses_pair(look);
    int y = tty.origin_row + row;
    int x = tty.origin_column + column;
    if (look.invisible)
        character = ' ';
    if (line_forms[character] != 0) {
        mvaddch(y, x, line_forms[character] | attrs | static_cast<chtype>(COLOR_PAIR(pair)));
        return;
    }
    wchar_t glyph[2] = {characters[character], 0};
    cchar_t cell;
    setcchar(&cell, glyph, attrs, pair, nullptr);
    mvadd_wch(y, x, &cell);
}

// The blank the terminal is cleared with: the screen's own blank when the
// screen fills the terminal, so that its blanks need not be sent; else the
// terminal's own colours, which the margins keep.
static void set_background()
{
    if (!tty.exact_fit) {
        bkgdset(' ');
        return;
    }
    CellColours look = cell_look(0x07);
    wchar_t blank[2] = {L' ', 0};
    cchar_t cell;
    setcchar(&cell, blank, curses_attributes(look), curses_pair(look), nullptr);
    bkgrndset(&cell);
}

// ---------------------------------------------------------------- layout

constexpr int NOTICE_SIZE = 128;
constexpr int NOTICE_LINES = 64;

// The notice shown instead of the screen in a terminal too small for it:
// what the terminal has and what is needed, wrapped at blanks and centred.
static void draw_notice()
{
    wchar_t times = locale_has(L'\u00D7') ? L'\u00D7' : L'x';
    wchar_t text[NOTICE_SIZE];
    std::swprintf(text, NOTICE_SIZE, L"This terminal is %d %lc %d; VARN needs at least %d %lc %d. Enlarge the window.",
                  tty.term_columns, static_cast<wint_t>(times), tty.term_rows, SCREEN_COLUMNS,
                  static_cast<wint_t>(times), SCREEN_ROWS);
    int length = static_cast<int>(std::wcslen(text));
    int width = tty.term_columns;
    int starts[NOTICE_LINES];
    int lengths[NOTICE_LINES];
    int lines = 0;
    for (int at = 0; at < length && lines < NOTICE_LINES;) {
        while (at < length && text[at] == L' ')
            ++at;
        if (at == length)
            break;
        // As many words as fit; a word longer than the line is cut.
        int end = at + width < length ? at + width : length;
        if (end < length) {
            int blank = end;
            while (blank > at && text[blank] != L' ')
                --blank;
            if (blank > at)
                end = blank;
        }
        starts[lines] = at;
        lengths[lines] = end - at;
        ++lines;
        at = end;
    }
    int top = tty.term_rows > lines ? (tty.term_rows - lines) / 2 : 0;
    for (int line = 0; line < lines && top + line < tty.term_rows; ++line)
        mvaddnwstr(top + line, (width - lengths[line]) / 2, text + starts[line], lengths[line]);
}

// Lays the screen out for the terminal's current size; the next present
// clears the whole terminal and draws everything anew.
void lay_out()
{
    tty.too_small = tty.term_rows < SCREEN_ROWS || tty.term_columns < SCREEN_COLUMNS;
    tty.exact_fit = tty.term_rows == SCREEN_ROWS && tty.term_columns == SCREEN_COLUMNS;
    tty.origin_row = tty.too_small ? 0 : (tty.term_rows - SCREEN_ROWS) / 2;
    tty.origin_column = tty.too_small ? 0 : (tty.term_columns - SCREEN_COLUMNS) / 2;
    tty.shown_valid = false;
    tty.notice_shown = false;
    attrset(A_NORMAL);
    set_background();
    erase();
    clearok(curscr, TRUE);
}

void read_size()
{
    struct winsize size;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        tty.term_rows = size.ws_row;
        tty.term_columns = size.ws_col;
    } else {
        tty.term_rows = LINES;
        tty.term_columns = COLS;
    }
    resizeterm(tty.term_rows, tty.term_columns);
    tty.term_rows = LINES;
    tty.term_columns = COLS;
}

void clear_to_terminal_colours()
{
    tty.exact_fit = false;
    attrset(A_NORMAL);
    set_background();
    erase();
    clearok(curscr, TRUE);
    refresh();
}

static bool cursor_wanted()
{
    return cursor_shape.start <= cursor_shape.end && cursor_shape.start < 16;
}

// Shows the too-small notice, once after each lay-out (again when forced).
static bool present_notice(bool force)
{
    if (tty.notice_shown && !force)
        return false;
    if (tty.cursor_shown) {
        curs_set(0);
        tty.cursor_shown = false;
    }
    erase();
    draw_notice();
    // A cursor the terminal cannot hide stands in its last cell.
    leaveok(stdscr, tty.cursor_hides ? TRUE : FALSE);
    if (!tty.cursor_hides)
        move(tty.term_rows - 1, tty.term_columns - 1);
    refresh();
    tty.notice_shown = true;
    return true;
}

bool present(bool force)
{
    if (tty.too_small)
        return present_notice(force);
    bool changed = false;
    for (int row = 0; row < SCREEN_ROWS; ++row) {
        for (int column = 0; column < SCREEN_COLUMNS; ++column) {
            int offset = (row * SCREEN_COLUMNS + column) * 2;
            if (tty.shown_valid && tty.shown[offset] == ScreenBuffer[offset] &&
                tty.shown[offset + 1] == ScreenBuffer[offset + 1])
                continue;
            draw_cell(column, row);
            changed = true;
        }
    }
    std::memcpy(tty.shown, ScreenBuffer, sizeof tty.shown);
    tty.shown_valid = true;
    bool cursor = cursor_wanted();
    if (cursor != tty.cursor_shown) {
        curs_set(cursor ? 1 : 0);
        tty.cursor_shown = cursor;
        changed = true;
    }
    if (changed || force) {
        // A hidden cursor stays where the last cell left it, which saves a
        // cursor move on every update; a shown one stands at the corner. A
        // terminal that cannot hide its cursor (vt100) has it parked in the
        // screen's last cell, away from the text, rather than after it.
        bool park = !tty.cursor_shown && !tty.cursor_hides;
        leaveok(stdscr, tty.cursor_shown || park ? FALSE : TRUE);
        if (park)
            move(tty.origin_row + SCREEN_ROWS - 1, tty.origin_column + SCREEN_COLUMNS - 1);
        else
            move(tty.origin_row, tty.origin_column);
        refresh();
    }
    return changed;
}

bool device_present()
{
    if (!tty.open)
        return false;
    return present(false);
}
