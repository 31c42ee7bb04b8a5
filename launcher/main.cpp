// Program entry: text mode, the menu loop, and the display restored on QUIT.
#include "console/console.h"
#include "launcher/launcher.h"

int main()
{
    set_video_mode(3);
    run_main_menu();
    set_video_mode(3);
    restore_cursor();
    console_end();
    return 0;
}
