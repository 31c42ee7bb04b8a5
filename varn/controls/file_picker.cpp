#include <varn/controls/file_picker.h>

#include <varn/controls/dir_search.h>
#include <varn/window/keys.h>

#include <cstdint>
#include <cstring>

namespace varn {

char selected_file[13];

// Names in the picker's table at most.
constexpr int PICKER_LIMIT = 50;
// Width of one column of names, in window columns.
constexpr int COLUMN_WIDTH = 16;

static_assert(sizeof(FileEntry) == sizeof(FindRecord::name), "an entry takes the name field whole");
static_assert(PICKER_LIMIT <= FIND_LIMIT, "the search serves every name the picker can hold");

void show_title(const char* text)
{
    frame_window(&title_window);
    print_centered(&title_window, text);
}

// Prints entry j at its place: down the first column of rows, then down the
// next, COLUMN_WIDTH to the right. Returns the window column of the place.
static int print_entry(TextWindow* win, const FileEntry* entries, int j, int rows)
{
    int column = j / rows * COLUMN_WIDTH;
    print_text_at(win, entries[j].name, column, j % rows);
    return column;
}

int pick_file(TextWindow* win, const char* pattern)
{
    frame_window(win);
    int columns = win->width / COLUMN_WIDTH;
    int rows = win->height;
    int capacity = columns * rows < PICKER_LIMIT ? columns * rows : PICKER_LIMIT;

    FindRecord record;
    if (find_first(pattern, 0, &record) != 0)
        return -1;
    // Zeroed so that a window too small for one column shows an empty name.
    FileEntry entries[PICKER_LIMIT] = {};
    int count = 0;
    int found = 0;
    while (found == 0 && count != capacity) {
        std::memcpy(entries[count].name, record.name, sizeof entries[count].name);
        ++count;
        found = find_next(&record);
    }
    for (int j = 0; j < count; ++j)
        print_entry(win, entries, j, rows);

    int normal = win->attr;
    int current = 0;
    win->attr = static_cast<int8_t>(HIGHLIGHT_ATTR);
    print_text_at(win, entries[0].name, 0, 0);
    // The cursor stands on the highlighted name's first letter.
    place_cursor(win, 0, 0);
    for (;;) {
        int column, row, x, y;
        int k = wait_key_or_mouse(&column, &row);
        int previous = current;
        if (k == MOUSE_CLICK) {
            // A click on a name's letters picks it, as Enter on it.
            if (!window_cell(win, column, row, &x, &y))
                continue;
            int j = x / COLUMN_WIDTH * rows + y;
            if (j >= count || x % COLUMN_WIDTH >= static_cast<int>(std::strlen(entries[j].name)))
                continue;
            current = j;
            k = KEY_ENTER;
        } else if ((k == KEY_UP || k == MOUSE_WHEEL_UP) && current > 0)
            current -= 1;
        else if (k == KEY_LEFT && current >= rows)
            current -= rows;
        else if (k == KEY_RIGHT && current < count - rows)
            current += rows;
        else if ((k == KEY_DOWN || k == MOUSE_WHEEL_DOWN) && current < count - 1)
            current += 1;
        if (current != previous) {
            win->attr = static_cast<int8_t>(normal);
            print_entry(win, entries, previous, rows);
            win->attr = static_cast<int8_t>(HIGHLIGHT_ATTR);
            place_cursor(win, print_entry(win, entries, current, rows), current % rows);
        }
        if (k == KEY_ENTER)
            break;
    }
    std::memcpy(selected_file, entries[current].name, sizeof selected_file);
    win->attr = static_cast<int8_t>(normal);
    return 0;
}

}  // namespace varn
