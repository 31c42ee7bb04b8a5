// A screen built with nothing but pkg-config's flags: a notice framed on the
// console. With SCRIPTED it runs on the scripted console and reads its cells
// back; otherwise it is only linked with the terminal device.
#include <varn/console/console.h>
#include <varn/window/window.h>
#ifdef SCRIPTED
#include <varn/testing/scripted_device.h>
#endif

#include <cstdio>

int main()
{
    set_video_mode(3);
    frame_window(&notice_window);
    print_centered(&notice_window, "HELLO");
    console_end();
#ifdef SCRIPTED
    std::printf("%s on the scripted console\n", row_text(notice_window.top, notice_window.left + 12, 5).c_str());
#endif
    return 0;
}
