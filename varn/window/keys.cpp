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

}  // namespace varn
