/*
 * Draws text, blanks, highlight bars and boxes straight into ScreenBuffer, at byte offsets worked
 * out from a window's origin. The window record carries its own output position: printing advances
 * it, clearing resets it, and the next print goes on from there. Numbers and centred text end in
 * print_text, which does the wrapping. A boxed window goes through frame_window before anything is
 * printed in it, because that call clears the interior and, the first time, moves the record's
 * origin inside the frame. The console's cursor is separate from the output position and moves
 * through place_cursor.
 */
#include <varn/window/window.h>

#include <varn/console/console.h>

namespace varn {

// These records are live state that framing and printing change. Their constant initialisers are
// in place before any run-time initialisation, so the test fixture's static copies of them read
// the start values.
TextWindow full_screen = {0, 0, 80, 25, 0, 0, 0x07, 0, 0x00};
TextWindow file_window = {9, 4, 62, 13, 0, 0, 0x1F, 0, 0x1F};
TextWindow menu_window = {24, 8, 32, 13, 0, 0, 0x1F, 0, 0x1F};
TextWindow notice_window = {24, 10, 32, 5, 0, 0, 0x2F, 0, 0x2F};
TextWindow title_window = {0, 0, 80, 3, 0, 0, 0x0E, 0, 0x0E};
TextWindow entry_window = {19, 9, 32, 7, 0, 0, 0x60, 0, 0x60};

// Attributes are stored in signed fields; cells take the same eight bits.
static unsigned char attr_byte(int attr)
{
    return static_cast<unsigned char>(attr);
}

static int8_t field(int value)
{
    // Values past 127 wrap: a cursor_row of 127 becomes -128 on the next line.
    return static_cast<int8_t>(value);
}

uint16_t cell_offset(int column, int row)
{
    // Column 24 of row 10 gives (10 * 80 + 24) * 2 = 1648. Column -1 of row 0 wraps to 65534,
    // beyond the buffer, but column -1 of row 1 gives 158, the last cell of row 0, so an offset
    // alone cannot show that a column is out of range.
    return static_cast<uint16_t>((row * SCREEN_COLUMNS + column) * 2);
}

uint16_t window_cursor_offset(const TextWindow* win)
{
    return cell_offset(win->left + win->cursor_col, win->top + win->cursor_row);
}

void next_line(TextWindow* win)
{
    win->cursor_col = 0;
    win->cursor_row = field(win->cursor_row + 1);
}

// The cells of one window row become blanks in the window's attr.
static void blank_row(const TextWindow* win, int row)
{
    uint16_t offset = cell_offset(win->left, win->top + row);
    for (int c = 0; c < win->width; ++c)
        put_cell(static_cast<uint16_t>(offset + c * 2), ' ', attr_byte(win->attr));
}

void clear_window(TextWindow* win)
{
    for (int r = 0; r < win->height; ++r)
        blank_row(win, r);
    win->cursor_col = 0;
    win->cursor_row = 0;
}

void print_text(TextWindow* win, const char* text)
{
    unsigned char attribute = attr_byte(win->attr);
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p == '\n') {
            next_line(win);
            continue;
        }
        // The wrap waits for the next character: 30 characters in a 30-column window leave the
        // position on the same row, and a newline after them moves down one row, not two.
        if (win->cursor_col >= win->width)
            next_line(win);
        // A cell left or right of the screen (a centred text wider than its
        // window) is dropped rather than landing on a neighbouring row.
        int column = win->left + win->cursor_col;
        if (column >= 0 && column < SCREEN_COLUMNS)
            put_cell(window_cursor_offset(win), *p, attribute);
        win->cursor_col = field(win->cursor_col + 1);
    }
}

void print_text_at(TextWindow* win, const char* text, int column, int row)
{
    win->cursor_col = field(column);
    win->cursor_row = field(row);
    print_text(win, text);
}

void print_number(TextWindow* win, int value)
{
    char digits[8];
    // Only the low 16 bits count: 40000 prints as -25536.
    int n = static_cast<int16_t>(value);
    // Work on the negative magnitude so that -32768 needs no special case.
    int negative_magnitude = n < 0 ? n : -n;
    char reversed[6];
    int count = 0;
    do {
        // The remainder takes the sign of the dividend: -123 % 10 is -3, and '0' + 3 is '3'.
        // Digits come out last first, and the do loop gives zero its one digit.
        reversed[count++] = static_cast<char>('0' - negative_magnitude % 10);
        negative_magnitude /= 10;
    } while (negative_magnitude != 0);
    int length = 0;
    if (n < 0)
        digits[length++] = '-';
    while (count > 0)
        digits[length++] = reversed[--count];
    digits[length] = 0;
    print_text(win, digits);
}

void print_number_at(TextWindow* win, int value, int column, int row)
{
    win->cursor_col = field(column);
    win->cursor_row = field(row);
    print_number(win, value);
}

int centered_column(const TextWindow* win, const char* text)
{
    int length = 0;
    while (text[length])
        ++length;
    // Text wider than the window gives a negative column: 34 characters in 30 columns start at -2.
    // An odd space left over falls on the right.
    return (win->width - length) / 2;
}

void print_centered(TextWindow* win, const char* text)
{
    win->cursor_col = field(centered_column(win, text));
    print_text(win, text);
}

void place_cursor(const TextWindow* win, int column, int row)
{
    set_cursor_position(win->left + column, win->top + row);
}

void set_row_attr(TextWindow* win, int row, int attr)
{
    uint16_t offset = cell_offset(win->left, win->top + row);
    for (int c = 0; c < win->width; ++c) {
        // Held as unsigned, a wrapped offset of 65534 stays large when 1 is added and fails the
        // bound test.
        unsigned cell = static_cast<uint16_t>(offset + c * 2);
        if (cell + 1 < static_cast<unsigned>(SCREEN_BYTES))
            ScreenBuffer[cell + 1] = attr_byte(attr);
    }
}

void paint_bar(TextWindow* win, int row, int attr)
{
    set_row_attr(win, row, attr);
    place_cursor(win, 0, row);
}

void clear_row(TextWindow* win, int row)
{
    blank_row(win, row);
    win->cursor_col = 0;
    win->cursor_row = field(row);
}

// One horizontal line of the box: a corner, width - 2 lines, a corner.
static void box_line(int left, int row, int width, unsigned char first, unsigned char last,
                     unsigned char attribute)
{
    put_cell(cell_offset(left, row), first, attribute);
    for (int c = 1; c < width - 1; ++c)
        put_cell(cell_offset(left + c, row), 0xC4, attribute);
    put_cell(cell_offset(left + width - 1, row), last, attribute);
}

void draw_box(int left, int top, int width, int height, int attr)
{
    unsigned char attribute = attr_byte(attr);
    box_line(left, top, width, 0xDA, 0xBF, attribute);
    for (int j = 1; j <= height - 2; ++j) {
        put_cell(cell_offset(left, top + j), 0xB3, attribute);
        put_cell(cell_offset(left + width - 1, top + j), 0xB3, attribute);
    }
    box_line(left, top + height - 1, width, 0xC0, 0xD9, attribute);
}

void frame_window(TextWindow* win)
{
    // The box is drawn from the outer rectangle, so it has to come before the fields shrink.
    if (win->framed == 0) {
        draw_box(win->left, win->top, win->width, win->height, win->frame_attr);
        win->left = field(win->left + 1);
        win->top = field(win->top + 1);
        win->width = field(win->width - 2);
        win->height = field(win->height - 2);
        win->framed = 1;
    } else {
        draw_box(win->left - 1, win->top - 1, win->width + 2, win->height + 2, win->frame_attr);
    }
    // By now the record is the interior in both branches, so the blanks leave the frame line
    // alone.
    clear_window(win);
}

}  // namespace varn
