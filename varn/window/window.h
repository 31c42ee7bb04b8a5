// Text windows: rectangles of ScreenBuffer with an output position and
// colours, and the operations that clear, frame, write and colour them.
// Operations write cells directly; nothing is kept under a window unless the
// screen asks (save_window, restore_window).
#pragma once

#include <cstdint>

namespace varn {

// Every field is a signed 8-bit value, read sign-extended in arithmetic.
struct TextWindow {
    int8_t left;        // screen column of the window's first column
    int8_t top;         // screen row of the window's first row
    int8_t width;       // number of columns
    int8_t height;      // number of rows
    int8_t cursor_col;  // column of the next output character, from left
    int8_t cursor_row;  // row of the next output character, from top
    int8_t attr;        // attribute of written text and of blanks
    int8_t framed;      // 0 until frame_window has run once, then 1
    int8_t frame_attr;  // attribute of the frame line
};

// The six windows of the system, alive for the whole run, with their start
// values (left, top, width, height; attr, frame_attr; the output position
// and framed 0). The first frame_window on one shrinks its record to the
// interior for good: left and top + 1, width and height - 2.
extern TextWindow full_screen;    //  0,  0, 80, 25; 0x07, 0x00 (never framed)
extern TextWindow file_window;    //  9,  4, 62, 13; 0x1F, 0x1F (framed: 10, 5, 60, 11)
extern TextWindow menu_window;    // 24,  8, 32, 13; 0x1F, 0x1F (framed: 25, 9, 30, 11)
extern TextWindow notice_window;  // 24, 10, 32,  5; 0x2F, 0x2F (framed: 25, 11, 30, 3)
extern TextWindow title_window;   //  0,  0, 80,  3; 0x0E, 0x0E (framed: 1, 1, 78, 1)
extern TextWindow entry_window;   // 19,  9, 32,  7; 0x60, 0x60 (framed: 20, 10, 30, 5)

constexpr unsigned char HIGHLIGHT_ATTR = 0x4F;

// Byte offset of cell (column, row) in ScreenBuffer, in 16-bit arithmetic.
uint16_t cell_offset(int column, int row);

// Offset of the window's output position.
uint16_t window_cursor_offset(const TextWindow* win);

// Output to column 0 of the next row, with no bound.
void next_line(TextWindow* win);

// Every cell of the window becomes a blank in attr; output position (0, 0).
void clear_window(TextWindow* win);

// Writes text at the output position: a newline moves to the next row, a
// byte at cursor_col >= width wraps first; no stop at the bottom edge. The
// attribute is attr as it was when the call began.
void print_text(TextWindow* win, const char* text);
void print_text_at(TextWindow* win, const char* text, int column, int row);

// Writes a signed 16-bit value in decimal ("-" for negatives, no padding).
void print_number(TextWindow* win, int value);
void print_number_at(TextWindow* win, int value, int column, int row);

// Writes text centred on the current row: cursor_col = (width - length) / 2.
void print_centered(TextWindow* win, const char* text);

// The window column where print_centered starts text: (width - length) / 2.
int centered_column(const TextWindow* win, const char* text);

// Puts the console's cursor on window cell (column, row), the control's
// focus: the cell a screen reader reads. Nothing is drawn.
void place_cursor(const TextWindow* win, int column, int row);

// Sets the attribute bytes of the width cells of window row row; characters
// and output position are untouched. Every highlight bar is painted this way.
void set_row_attr(TextWindow* win, int row, int attr);

// A highlight bar: set_row_attr, and the cursor on the row's first cell,
// where a screen reader finds the entry the bar is on.
void paint_bar(TextWindow* win, int row, int attr);

// The cells of window row row become blanks in attr; output to (0, row).
void clear_row(TextWindow* win, int row);

// A single-line box in screen coordinates; cells inside are not touched.
void draw_box(int left, int top, int width, int height, int attr);

// Draws the window's frame and clears its interior; the first call shrinks
// the record to the interior and sets framed, later calls redraw the frame.
void frame_window(TextWindow* win);

// The cells a window covers, kept by save_window for restore_window: a
// rectangle of the screen and its cells. The caller owns the record (on its
// stack, or static); it holds as many cells as the whole screen.
struct SavedCells {
    int left;                          // screen column of the rectangle's first column
    int top;                           // screen row of its first row
    int width;                         // columns saved (0 when nothing was on the screen)
    int height;                        // rows saved
    unsigned char cells[80 * 25 * 2];  // the rectangle row after row, character then attribute
};

// Copies into *saved the cells win covers: its rectangle, and the frame
// around it once framed, so that a window not yet framed and the same window
// framed cover the same cells. Parts off the screen are left out. The
// window, the screen and the cursor are untouched.
void save_window(const TextWindow* win, SavedCells* saved);

// Puts the cells of *saved back where they were taken from, whatever the
// window has done since; the output positions and the cursor are untouched.
void restore_window(const SavedCells* saved);

}  // namespace varn
