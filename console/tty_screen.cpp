// The terminal device's screen: ScreenBuffer shown on the curses screen,
// cell by cell, in the terminal's colours, centred in a larger terminal and
// replaced by a notice in a smaller one.
#include "console/colours.h"
#include "console/cp437.h"
#include "console/device.h"
#include "console/tty.h"

#include <cstring>
#include <sys/ioctl.h>
#include <unistd.h>

// Colour pairs: one per (foreground, background) in terminal colours. Cells
// whose text is invisible (same colour on both) borrow another pair and show
// a blank, so that 8-colour terminals with 64 pairs need only 56 of them.
static int pair_number(int foreground, int background)
{
    if (tty.colours >= 16)
        return 1 + background * 16 + foreground;
    return 1 + background * 8 + foreground;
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
    for (int background = 0; background < 8; ++background) {
        for (int foreground = 0; foreground < tty.colours; ++foreground) {
            if (foreground == background)
                continue;
            int pair = pair_number(foreground, background);
            if (pair < COLOR_PAIRS)
                init_pair(static_cast<short>(pair), static_cast<short>(foreground), static_cast<short>(background));
        }
    }
}

// Puts one cell on the curses screen.
static void draw_cell(int column, int row)
{
    unsigned char character = ScreenBuffer[(row * SCREEN_COLUMNS + column) * 2];
    unsigned char attribute = ScreenBuffer[(row * SCREEN_COLUMNS + column) * 2 + 1];
    wchar_t glyph[2] = {static_cast<wchar_t>(CP437_GLYPHS[character]), 0};
    attr_t attrs = A_NORMAL;
    short pair = 0;
    if (tty.colours > 0) {
        CellColours colours = cell_colours(attribute, tty.colours);
        if (colours.foreground == colours.background) {
            glyph[0] = L' ';
            colours.foreground = (colours.background + 7) % 8;
            colours.bold = false;
        }
        pair = static_cast<short>(pair_number(colours.foreground, colours.background));
        if (colours.bold)
            attrs |= A_BOLD;
        if (colours.blink)
            attrs |= A_BLINK;
    } else {
        // Monochrome: a coloured background reads as reverse, bright as bold.
        if (attribute & 0x70)
            attrs |= A_REVERSE;
        if (attribute & 0x08)
            attrs |= A_BOLD;
        if (attribute & 0x80)
            attrs |= A_BLINK;
    }
    cchar_t cell;
    setcchar(&cell, glyph, attrs, pair, nullptr);
    mvadd_wch(tty.origin_row + row, tty.origin_column + column, &cell);
}

static const char TOO_SMALL_TEXT[] = "Please make this window at least 80 columns by 25 rows.";

// Lays the screen out for the terminal's current size and repaints it all.
void lay_out()
{
    tty.too_small = tty.term_rows < SCREEN_ROWS || tty.term_columns < SCREEN_COLUMNS;
    tty.origin_row = tty.too_small ? 0 : (tty.term_rows - SCREEN_ROWS) / 2;
    tty.origin_column = tty.too_small ? 0 : (tty.term_columns - SCREEN_COLUMNS) / 2;
    tty.shown_valid = false;
    erase();
    clearok(curscr, TRUE);
    if (tty.too_small) {
        attrset(A_NORMAL);
        mvaddnstr(0, 0, TOO_SMALL_TEXT, tty.term_columns);
    }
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

static bool cursor_wanted()
{
    return cursor_shape.start <= cursor_shape.end && cursor_shape.start < 16;
}

bool present(bool force)
{
    bool changed = false;
    if (!tty.too_small) {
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
    }
    bool cursor = cursor_wanted() && !tty.too_small;
    if (cursor != tty.cursor_shown) {
        curs_set(cursor ? 1 : 0);
        tty.cursor_shown = cursor;
        changed = true;
    }
    if (changed || force) {
        // A hidden cursor stays where the last cell left it, which saves a
        // cursor move on every update; a shown one stands at the corner.
        leaveok(stdscr, tty.cursor_shown ? FALSE : TRUE);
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
