#include <varn/controls/entry.h>

#include <varn/window/keys.h>
#include <varn/window/window.h>

namespace varn {

int enter_text(const char* prompt, char* buffer, int max_length)
{
    TextWindow* win = &entry_window;
    frame_window(win);
    win->cursor_row = 1;
    print_text(win, prompt);
    win->cursor_row = 3;
    buffer[0] = 0;
    int length = 0;
    // The text stands on one row of the field: no more is taken than fits,
    // whatever max_length allows.
    int room = max_length < win->width ? max_length : win->width;

    for (;;) {
        // The cursor stands at the insertion point, on the last character
        // once the row is full (the next cell is the frame).
        place_cursor(win, length < win->width ? length : win->width - 1, 3);
        int k = wait_key();
        if (k == KEY_ENTER || k == KEY_ESC)
            return k;
        if (k == KEY_BACKSPACE) {
            if (length > 0) {
                --length;
                buffer[length] = 0;
                win->cursor_col = static_cast<int8_t>(win->cursor_col - 1);
                print_text(win, " ");
                win->cursor_col = static_cast<int8_t>(win->cursor_col - 1);
            }
        } else if (length < room && k > 32 && k < 128) {
            buffer[length] = static_cast<char>(k);
            ++length;
            buffer[length] = 0;
            // The whole text is redrawn from the start of the row.
            win->cursor_col = 0;
            print_text(win, buffer);
        }
    }
}

}  // namespace varn
