// The scrolling list: a highlight bar over the caller's array of strings in
// a window, scrolling the window by a row when the bar passes an edge; and a
// shared table of text lines to hold such a list.
#pragma once

#include <varn/window/window.h>

namespace varn {

constexpr int LINE_COUNT = 30;
constexpr int LINE_BYTES = 61;  // 60 characters and the terminating NUL

// Thirty text lines for a caller to fill, and pointers to them in order
// (set by init_line_table), ready to pass as a list's items.
extern char line_text[LINE_COUNT][LINE_BYTES];
extern char* line_table[LINE_COUNT];

// Index of the item shown on the list window's first row, 0 at start. One
// for the whole system: one list is scrolled at a time.
extern int list_top;

// Points line_table[i] at line_text[i], for every i.
void init_line_table();

// Prints items 0 ... count - 1 at the output position, each followed by a
// newline.
void print_list(TextWindow* win, const char* const* items, int count);

// Lets the user move a bar in highlight over count items (at least one) with
// the up and down arrows, scrolling the window when the bar is on its first
// or last row. *selection is the caller's selected index: -1 clears the
// window and shows the list from the top; any other value resumes a list
// left on screen by an earlier call, with list_top as that call left it.
// Returns the first other key, with the bar left painted. The cursor stands
// on the bar's first cell. The wheel moves the bar as the arrows; a click on
// a shown item moves the bar there and returns KEY_ENTER.
int scroll_list(TextWindow* win, const char* const* items, int count, int* selection,
                int highlight);

}  // namespace varn
