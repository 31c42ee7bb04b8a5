// A screen built outside the tree, with nothing but <varn/...> headers and
// the flags of pkg-config or of find_package: a notice shown over a framed
// window and taken off again. With SCRIPTED it runs on the scripted console
// and reports the cells it reads back; otherwise it is only linked with the
// terminal device.
#include <varn/console/console.h>
#include <varn/version.h>
#include <varn/window/window.h>
#ifdef SCRIPTED
#include <varn/testing/scripted_device.h>
#endif

#include <cstdio>
#include <cstring>

using namespace varn;

int main()
{
    set_video_mode(3);
    frame_window(&menu_window);
    print_text(&menu_window, "UNDER");
    static SavedCells under;
    save_window(&notice_window, &under);
    frame_window(&notice_window);
    print_centered(&notice_window, "HELLO");
#ifdef SCRIPTED
    std::string shown = row_text(notice_window.top, notice_window.left + 12, 5);
#endif
    restore_window(&under);
    console_end();
#ifdef SCRIPTED
    std::printf("%s on the scripted console; %s after it; toolkit %s, headers %s\n", shown.c_str(),
                row_text(menu_window.top, menu_window.left, 5).c_str(), toolkit_version(), VARN_TOOLKIT_VERSION);
#endif
    return std::strcmp(toolkit_version(), VARN_TOOLKIT_VERSION) == 0 ? 0 : 1;
}
