// Keeping what lies under a window and putting it back.
#include <varn/window/window.h>

#include <varn/console/console.h>

#include <cstring>

namespace varn {

// The record's size is written out in window.h as 80 * 25 * 2, so a change of screen size in the
// console stops the build here.
static_assert(sizeof(SavedCells{}.cells) == SCREEN_BYTES, "SavedCells holds one whole screen");

static int clamp(int value, int low, int high)
{
    return value < low ? low : value > high ? high : value;
}

void save_window(const TextWindow* win, SavedCells* saved)
{
    int frame = win->framed != 0 ? 1 : 0;
    int left = clamp(win->left - frame, 0, SCREEN_COLUMNS);
    int top = clamp(win->top - frame, 0, SCREEN_ROWS);
    int right = clamp(win->left + win->width + frame, 0, SCREEN_COLUMNS);
    int bottom = clamp(win->top + win->height + frame, 0, SCREEN_ROWS);
    saved->left = left;
    saved->top = top;
    // A rectangle wholly off the screen clamps to equal edges; both sizes then become 0 and
    // neither copy loop runs.
    saved->width = right > left && bottom > top ? right - left : 0;
    saved->height = right > left && bottom > top ? bottom - top : 0;
    // Rows are packed at the saved width, not the screen's: 32 columns put row 1 at byte 64.
    // restore_window steps the same way.
    for (int r = 0; r < saved->height; ++r)
        std::memcpy(&saved->cells[r * saved->width * 2], &ScreenBuffer[cell_offset(left, top + r)],
                    static_cast<size_t>(saved->width) * 2);
}

void restore_window(const SavedCells* saved)
{
    for (int r = 0; r < saved->height; ++r)
        std::memcpy(&ScreenBuffer[cell_offset(saved->left, saved->top + r)], &saved->cells[r * saved->width * 2],
                    static_cast<size_t>(saved->width) * 2);
}

}  // namespace varn
