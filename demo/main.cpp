// The entry of each demo program; DEMO_SCREEN names its screen (demo.h).
// Text mode with no cursor, the screen, then the terminal given back.
#include "demo.h"

#include <varn/console/console.h>

using namespace varn;

#ifndef DEMO_SCREEN
#error "DEMO_SCREEN names the program's screen"
#endif

int main(int argc, char** argv)
{
    // The arguments as picked: code page 437, each file name one open_file opens.
    argv = console_arguments(&argc, argv);
    set_video_mode(3);
    hide_cursor();
    int status = DEMO_SCREEN(argc, argv);
    console_end();
    return status;
}
