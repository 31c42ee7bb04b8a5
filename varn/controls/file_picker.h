// The file picker and the title bar above it.
#pragma once

#include <varn/window/window.h>

namespace varn {

// The last name chosen in the picker, NUL-terminated code page 437 (at most
// 8 + 1 + 3 characters); zero until a name is chosen.
extern char selected_file[13];

// One name as the directory search returns it, NUL-terminated.
struct FileEntry {
    char name[13];
};

// Frames title_window (screen rows 0-2) and centres text on its one row.
void show_title(const char* text);

// Lists the names matching pattern (such as "*.sce") in the current
// directory in columns 16 wide inside win, framed, as many as fit and at
// most 50; the arrow keys move the highlight and Enter chooses. Returns 0
// with the name in selected_file, left painted in HIGHLIGHT_ATTR on the
// screen; or -1 at once when nothing matches, with win framed, blank and its
// output position at (0, 0). There is no way out but Enter, or a click on
// a name, which picks it; the wheel moves the highlight one name as Up and
// Down. The cursor stands on the highlighted name's first letter.
int pick_file(TextWindow* win, const char* pattern);

}  // namespace varn
