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
    set_video_mode(3);
    hide_cursor();
    int status = DEMO_SCREEN(argc, argv);
    console_end();
    return status;
}
