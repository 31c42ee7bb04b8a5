// The Windows console device's screen: ScreenBuffer shown in a screen buffer
// of the program's own, centred in a larger window and replaced by a notice
// in a smaller one.
//
// The console's cells are the PC's: a character and an attribute whose
// nibbles are the same IRGB bits. An update sends the bounding rectangle of
// the cells that changed since the last one (shown[]) in one call, the code
// page 437 bytes as their Unicode glyphs, then the cursor.
#include <varn/console/cp437.h>
#include "devices/small_notice.h"
#include "devices/windows/windows_console.h"

#include <cstring>

namespace varn {

// The PC's attribute bit 7 blinks the text on a colour screen; the console
// has no blinking text, and its bit 7 would brighten the background instead
// (where the rest of the system keeps it dark): dropped.
constexpr WORD ATTRIBUTE_MASK = 0x7F;

static SHORT to_short(int value)
{
    return static_cast<SHORT>(value);
}

void fit_buffer(HANDLE buffer, int columns, int rows)
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(buffer, &info))
        return;
    if (info.dwSize.X == columns && info.dwSize.Y == rows && info.srWindow.Left == 0 && info.srWindow.Top == 0 &&
        info.srWindow.Right == columns - 1 && info.srWindow.Bottom == rows - 1)
        return;
    // The buffer may not be smaller than its window at any step.
    COORD larger = {info.dwSize.X > columns ? info.dwSize.X : to_short(columns),
                    info.dwSize.Y > rows ? info.dwSize.Y : to_short(rows)};
    SetConsoleScreenBufferSize(buffer, larger);
    SMALL_RECT window = {0, 0, to_short(columns - 1), to_short(rows - 1)};
    SetConsoleWindowInfo(buffer, TRUE, &window);
    SetConsoleScreenBufferSize(buffer, COORD{to_short(columns), to_short(rows)});
}

bool lay_out()
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(con.own_buffer, &info))
        return false;
    int columns = info.srWindow.Right - info.srWindow.Left + 1;
    int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    fit_buffer(con.own_buffer, columns, rows);
    if (GetConsoleScreenBufferInfo(con.own_buffer, &info)) {
        columns = info.srWindow.Right - info.srWindow.Left + 1;
        rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    }
    bool too_small = rows < SCREEN_ROWS || columns < SCREEN_COLUMNS;
    int origin_row = info.srWindow.Top + (too_small ? 0 : (rows - SCREEN_ROWS) / 2);
    int origin_column = info.srWindow.Left + (too_small ? 0 : (columns - SCREEN_COLUMNS) / 2);
    bool changed = columns != con.window_columns || rows != con.window_rows || origin_row != con.origin_row ||
                   origin_column != con.origin_column;
    con.window_columns = columns;
    con.window_rows = rows;
    con.origin_row = origin_row;
    con.origin_column = origin_column;
    con.too_small = too_small;
    if (changed) {
        con.shown_valid = false;
        con.notice_shown = false;
    }
    return changed;
}

// Blanks all of our buffer in the console's own colours.
static void clear_buffer()
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(con.own_buffer, &info))
        return;
    DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    DWORD done;
    FillConsoleOutputCharacterW(con.own_buffer, L' ', cells, COORD{0, 0}, &done);
    FillConsoleOutputAttribute(con.own_buffer, con.found_attributes, cells, COORD{0, 0}, &done);
}

// The notice shown instead of the screen in a window too small for it, in
// the console's own colours. Returns where its first letter stands, for the
// cursor.
static COORD draw_notice()
{
    static SmallNotice notice;
    clear_buffer();
    lay_out_small_notice(con.window_columns, con.window_rows, L'\u00D7', &notice);
    for (int line = 0; line < notice.line_count && notice.top + line < con.window_rows; ++line) {
        DWORD done;
        WriteConsoleOutputCharacterW(con.own_buffer, notice.text + notice.starts[line],
                                     static_cast<DWORD>(notice.lengths[line]),
                                     COORD{to_short(notice.indents[line]), to_short(notice.top + line)}, &done);
    }
    con.notice_shown = true;
    return COORD{to_short(notice.line_count > 0 ? notice.indents[0] : 0), to_short(notice.top)};
}

// The cell as the console shows it: its glyph (a blank where the text is in
// its background's colour, so that nothing reads it) and its attribute.
static CHAR_INFO console_cell(const unsigned char* cell)
{
    WORD attribute = cell[1] & ATTRIBUTE_MASK;
    bool invisible = (attribute & 0x0F) == (attribute >> 4);
    CHAR_INFO out;
    out.Char.UnicodeChar = static_cast<WCHAR>(invisible ? L' ' : CP437_GLYPHS[cell[0]]);
    out.Attributes = attribute;
    return out;
}

// Sends the bounding rectangle of the cells that changed (all of them when
// shown[] is not valid) in one write; returns whether there were any.
static bool send_cells()
{
    int top = SCREEN_ROWS, bottom = -1, left = SCREEN_COLUMNS, right = -1;
    for (int row = 0; row < SCREEN_ROWS; ++row) {
        for (int column = 0; column < SCREEN_COLUMNS; ++column) {
            int offset = (row * SCREEN_COLUMNS + column) * 2;
            if (con.shown_valid && con.shown[offset] == ScreenBuffer[offset] &&
                con.shown[offset + 1] == ScreenBuffer[offset + 1])
                continue;
            top = row < top ? row : top;
            bottom = row;
            left = column < left ? column : left;
            right = column > right ? column : right;
        }
    }
    if (bottom < 0)
        return false;
    for (int row = top; row <= bottom; ++row) {
        for (int column = left; column <= right; ++column) {
            int cell = row * SCREEN_COLUMNS + column;
            con.cells[cell] = console_cell(ScreenBuffer + cell * 2);
        }
    }
    SMALL_RECT region = {to_short(con.origin_column + left), to_short(con.origin_row + top),
                         to_short(con.origin_column + right), to_short(con.origin_row + bottom)};
    WriteConsoleOutputW(con.own_buffer, con.cells, COORD{SCREEN_COLUMNS, SCREEN_ROWS}, COORD{to_short(left), to_short(top)},
                        &region);
    std::memcpy(con.shown, ScreenBuffer, sizeof con.shown);
    con.shown_valid = true;
    return true;
}

// Sets the cursor's look and place where they differ from what was last
// set; returns whether anything was.
static bool set_cursor(int percent, COORD at)
{
    bool visible = percent > 0;
    // The size counts also while hidden, and must be 1-100 then too.
    CONSOLE_CURSOR_INFO info = {static_cast<DWORD>(visible ? percent : con.cursor.dwSize), visible ? TRUE : FALSE};
    if (info.dwSize < 1 || info.dwSize > 100)
        info.dwSize = 25;
    bool sent = false;
    if (!con.cursor_known || info.dwSize != con.cursor.dwSize || info.bVisible != con.cursor.bVisible) {
        SetConsoleCursorInfo(con.own_buffer, &info);
        con.cursor = info;
        sent = true;
    }
    if (!con.cursor_known || at.X != con.cursor_at.X || at.Y != con.cursor_at.Y) {
        SetConsoleCursorPosition(con.own_buffer, at);
        con.cursor_at = at;
        sent = true;
    }
    con.cursor_known = true;
    return sent;
}

bool present(bool force)
{
    if (!con.open || child_running)
        return false;
    if (force) {
        con.shown_valid = false;
        con.notice_shown = false;
    }
    if (con.too_small) {
        if (con.notice_shown)
            return false;
        COORD at = draw_notice();
        set_cursor(0, at);
        return true;
    }
    // Every poll for a key presents: cells byte for byte as last sent are
    // passed over at once.
    bool sent = false;
    if (!con.shown_valid) {
        clear_buffer();
        sent = true;
    }
    if (!con.shown_valid || std::memcmp(con.shown, ScreenBuffer, sizeof con.shown) != 0)
        sent = send_cells() || sent;
    // The cursor last, visible or not, on the focus: a screen reader
    // follows it.
    COORD at = {to_short(con.origin_column + cursor_position.column), to_short(con.origin_row + cursor_position.row)};
    return set_cursor(cursor_percent(cursor_shape), at) || sent;
}

bool device_present()
{
    return present(false);
}

}  // namespace varn
