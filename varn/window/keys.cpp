#include <varn/window/keys.h>

#include <varn/console/console.h>

namespace varn {

// The key code of a BIOS key word: its character, or the whole word for a
// key without one.
static constexpr int key_code(int word)
{
    return (word & 0xFF) != 0 ? (word & 0xFF) : word;
}

// The key names and the console's BIOS words name the same keys: each key
// word comes out of get_key as the code of its name, and each code, scripted
// as a key word, comes out as itself.
static constexpr int key_pairs[][2] = {
    {KW_BACKSPACE, KEY_BACKSPACE}, {KW_TAB, KEY_TAB},     {KW_ENTER, KEY_ENTER},   {KW_ESC, KEY_ESC},
    {KW_UP, KEY_UP},               {KW_DOWN, KEY_DOWN},   {KW_LEFT, KEY_LEFT},     {KW_RIGHT, KEY_RIGHT},
    {KW_HOME, KEY_HOME},           {KW_END, KEY_END},     {KW_PAGE_UP, KEY_PAGE_UP}, {KW_PAGE_DOWN, KEY_PAGE_DOWN},
    {KW_INSERT, KEY_INSERT},       {KW_DELETE, KEY_DELETE}, {KW_F1, KEY_F1},        {KW_F10, KEY_F10},
};
static constexpr bool key_names_agree()
{
    for (const auto& pair : key_pairs)
        if (key_code(pair[0]) != pair[1] || key_code(pair[1]) != pair[1])
            return false;
    return true;
}
static_assert(key_names_agree(), "a BIOS key word in console.h and its key code in keys.h disagree");

// The cell the left button went down on, until its release.
static struct {
    bool pressed;
    int column;
    int row;
} click;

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
    // Clicks too, and a press whose release is yet to come.
    MouseEvent event;
    while (take_mouse_event(&event)) {
    }
    click.pressed = false;
}

int wait_key()
{
    // The mouse reports met on the way are taken and do nothing, so that no
    // click made meanwhile waits for the next screen.
    for (;;) {
        int column, row;
        int k = wait_key_or_mouse(&column, &row);
        if (k != MOUSE_CLICK && k != MOUSE_WHEEL_UP && k != MOUSE_WHEEL_DOWN)
            return k;
    }
}

int wait_key_or_mouse(int* column, int* row)
{
    for (;;) {
        // A press followed by anything the caller acts on is no click: its
        // release may come over another screen.
        int word = read_key_or_mouse();
        if (word != 0) {
            click.pressed = false;
            return key_code(word);
        }
        MouseEvent event;
        while (take_mouse_event(&event)) {
            *column = event.column;
            *row = event.row;
            if (event.action == MouseAction::wheel_up || event.action == MouseAction::wheel_down) {
                click.pressed = false;
                return event.action == MouseAction::wheel_up ? MOUSE_WHEEL_UP : MOUSE_WHEEL_DOWN;
            }
            if (event.button != MOUSE_LEFT)
                continue;
            bool same = click.pressed && click.column == event.column && click.row == event.row;
            click = {event.action == MouseAction::press, event.column, event.row};
            if (event.action == MouseAction::release && same)
                return MOUSE_CLICK;
        }
    }
}

int wait_key_or_click()
{
    for (;;) {
        int column, row;
        int k = wait_key_or_mouse(&column, &row);
        if (k == MOUSE_CLICK)
            return KEY_ENTER;
        if (k != MOUSE_WHEEL_UP && k != MOUSE_WHEEL_DOWN)
            return k;
    }
}

bool window_cell(const TextWindow* win, int column, int row, int* x, int* y)
{
    *x = column - win->left;
    *y = row - win->top;
    return *x >= 0 && *x < win->width && *y >= 0 && *y < win->height;
}

int choose_from_menu(TextWindow* win, int count, int spacing, int first_row, int* selection)
{
    int normal = win->attr;
    paint_bar(win, *selection * spacing + first_row, HIGHLIGHT_ATTR);
    for (;;) {
        int column, row, x, y;
        int k = wait_key_or_mouse(&column, &row);
        int step = 0;
        if (k == MOUSE_CLICK) {
            // Only a click on an entry's own row chooses.
            if (!window_cell(win, column, row, &x, &y) || y < first_row || (y - first_row) % spacing != 0 ||
                (y - first_row) / spacing >= count)
                continue;
            step = (y - first_row) / spacing - *selection;
            k = KEY_ENTER;
        }
        if (k == KEY_ESC || k == KEY_ENTER) {
            if (step != 0) {
                // The bar goes to the entry clicked, the cursor with it.
                set_row_attr(win, *selection * spacing + first_row, normal);
                *selection += step;
                paint_bar(win, *selection * spacing + first_row, HIGHLIGHT_ATTR);
            }
            set_row_attr(win, *selection * spacing + first_row, normal);
            return k;
        }
        if ((k == KEY_UP || k == MOUSE_WHEEL_UP) && *selection > 0)
            step = -1;
        else if ((k == KEY_DOWN || k == MOUSE_WHEEL_DOWN) && *selection < count - 1)
            step = 1;
        if (step != 0) {
            set_row_attr(win, *selection * spacing + first_row, normal);
            *selection += step;
            paint_bar(win, *selection * spacing + first_row, HIGHLIGHT_ATTR);
        }
    }
}

}  // namespace varn
