// Window scrolling: shifting a window's cells by one row or column.
#pragma once

#include <varn/window/window.h>

namespace varn {

// Shifts the window's contents one step: 0 up, 1 right, 2 down, 3 left. The
// row or column uncovered keeps its old cells; other directions do nothing.
void scroll_window(TextWindow* win, int direction);

// Copies count bytes of ScreenBuffer from offset source to offset destination,
// correct for overlapping ranges. Bytes outside the array are not copied.
void move_cells(unsigned source, unsigned destination, int count);

}  // namespace varn
