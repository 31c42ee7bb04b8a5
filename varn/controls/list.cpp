/*
 * Shows a list of strings in a window and moves a highlight bar over it by keys, wheel or click.
 * The caller owns the selection, while list_top, shared by all lists, holds the item on the
 * window's first row. A selection of -1 draws the list afresh; any other value resumes on the rows
 * already shown.
 */
#include <varn/controls/list.h>

#include <varn/window/keys.h>
#include <varn/window/scroll.h>

namespace varn {

char line_text[LINE_COUNT][LINE_BYTES];
char* line_table[LINE_COUNT];
int list_top = 0;

// Until this runs, the pointers in line_table are null.
void init_line_table()
{
    for (int i = 0; i < LINE_COUNT; ++i)
        line_table[i] = line_text[i];
}

void print_list(TextWindow* win, const char* const* items, int count)
{
    for (int i = 0; i < count; ++i) {
        print_text(win, items[i]);
        print_text(win, "\n");
    }
}

// count must be at least 1: items[*selection] is read before any key.
int scroll_list(TextWindow* win, const char* const* items, int count, int* selection,
                int highlight)
{
    int visible = win->height < count ? win->height : count;
    if (*selection == -1) {
        clear_window(win);
        *selection = 0;
        list_top = 0;
        print_list(win, items, visible);
    }
    print_text_at(win, items[*selection], 0, *selection - list_top);
    paint_bar(win, *selection - list_top, highlight);

    for (;;) {
        int column, row, x, y;
        int k = wait_key_or_mouse(&column, &row);
        if (k == MOUSE_WHEEL_UP)
            k = KEY_UP;
        else if (k == MOUSE_WHEEL_DOWN)
            k = KEY_DOWN;
        if (k == MOUSE_CLICK) {
            // A click on a shown item selects it as moving there and Enter.
            if (!window_cell(win, column, row, &x, &y) || list_top + y >= count)
                continue;
            set_row_attr(win, *selection - list_top, win->attr);
            *selection = list_top + y;
            paint_bar(win, y, highlight);
            return KEY_ENTER;
        }
        // Other keys go to the caller with the bar left in place, ready for another call.
        if (k != KEY_UP && k != KEY_DOWN)
            return k;
        if (k == KEY_UP && *selection != 0) {
            set_row_attr(win, *selection - list_top, win->attr);
            if (*selection == list_top) {
                // The bar is on the first row: the item above comes in at the top.
                scroll_window(win, 2);
                --list_top;
                clear_row(win, 0);
                print_text(win, items[*selection - 1]);
            }
            --*selection;
            paint_bar(win, *selection - list_top, highlight);
        } else if (k == KEY_DOWN && *selection < count - 1) {
            set_row_attr(win, *selection - list_top, win->attr);
            // With height 10, list_top 5 and selection 14, the bar is on row 9: Down makes them 6
            // and 15, still row 9.
            if (*selection - list_top == win->height - 1) {
                // The bar is on the last row: the item below comes in at the bottom.
                scroll_window(win, 0);
                ++list_top;
                clear_row(win, win->height - 1);
                print_text(win, items[*selection + 1]);
            }
            ++*selection;
            paint_bar(win, *selection - list_top, highlight);
        }
    }
}

}  // namespace varn
