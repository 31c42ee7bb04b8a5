#include <varn/window/scroll.h>

#include <varn/console/console.h>

namespace varn {

// A byte offset that lies inside ScreenBuffer. Offsets of rows below the
// screen, or of negative coordinates wrapped by 16-bit arithmetic, do not.
static bool on_screen(unsigned offset)
{
    return offset < static_cast<unsigned>(SCREEN_BYTES);
}

static void move_byte(unsigned source, unsigned destination)
{
    if (on_screen(source) && on_screen(destination))
        ScreenBuffer[destination] = ScreenBuffer[source];
}

void move_cells(unsigned source, unsigned destination, int count)
{
    // Copying away from the direction of the shift reads every byte before
    // it is overwritten, whichever way the ranges overlap.
    if (source > destination) {
        for (int i = 0; i < count; ++i)
            move_byte(source + static_cast<unsigned>(i), destination + static_cast<unsigned>(i));
    } else {
        for (int i = count - 1; i >= 0; --i)
            move_byte(source + static_cast<unsigned>(i), destination + static_cast<unsigned>(i));
    }
}

// Offset of column 0 of window row row.
static unsigned row_start(const TextWindow* win, int row)
{
    return cell_offset(win->left, win->top + row);
}

void scroll_window(TextWindow* win, int direction)
{
    int row_bytes = 2 * win->width;
    switch (direction) {
    case 0:  // up: row r takes row r + 1, top to bottom
        for (int r = 0; r <= win->height - 2; ++r)
            move_cells(row_start(win, r + 1), row_start(win, r), row_bytes);
        break;
    case 1:  // right: within each row, column c + 1 takes column c
        for (int r = 0; r < win->height; ++r)
            move_cells(row_start(win, r), row_start(win, r) + 2, row_bytes - 2);
        break;
    case 2:  // down: row r takes row r - 1, bottom to top
        for (int r = win->height - 1; r >= 1; --r)
            move_cells(row_start(win, r - 1), row_start(win, r), row_bytes);
        break;
    case 3:  // left: within each row, column c takes column c + 1
        for (int r = 0; r < win->height; ++r)
            move_cells(row_start(win, r) + 2, row_start(win, r), row_bytes - 2);
        break;
    default:
        break;
    }
}

}  // namespace varn
