#include <varn/testing/window_fixture.h>

#include <varn/window/window.h>

namespace varn {

// Start values of the six windows, taken before any test changes them.
static const TextWindow start_windows[6] = {full_screen, file_window, menu_window,
                                            notice_window, title_window, entry_window};

void windows_reset()
{
    script_reset();
    full_screen = start_windows[0];
    file_window = start_windows[1];
    menu_window = start_windows[2];
    notice_window = start_windows[3];
    title_window = start_windows[4];
    entry_window = start_windows[5];
}

}  // namespace varn
