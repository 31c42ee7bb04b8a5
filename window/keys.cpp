#include <varn/window/keys.h>

#include <varn/console/console.h>

// The key code of a BIOS key word: its character, or the whole word for a
// key without one.
static int key_code(int word)
{
    return (word & 0xFF) != 0 ? (word & 0xFF) : word;
}

int get_key()
{
    if (poll_key() == 0)
        return NO_KEY;
    return key_code(read_key());
}

void flush_keys()
{
    while (get_key() != NO_KEY) {
    }
    drop_partial_key();
}

int wait_key()
{
    return key_code(read_key());
}

int choose_from_menu(TextWindow* win, int count, int spacing, int first_row, int* selection)
{
    int normal = win->attr;
    paint_bar(win, *selection * spacing + first_row, HIGHLIGHT_ATTR);
    for (;;) {
        int k = wait_key();
        if (k == KEY_ESC || k == KEY_ENTER) {
            set_row_attr(win, *selection * spacing + first_row, normal);
            return k;
        }
        int step = 0;
        if (k == KEY_UP && *selection > 0)
            step = -1;
        else if (k == KEY_DOWN && *selection < count - 1)
            step = 1;
        if (step != 0) {
            set_row_attr(win, *selection * spacing + first_row, normal);
            *selection += step;
            paint_bar(win, *selection * spacing + first_row, HIGHLIGHT_ATTR);
        }
    }
}
