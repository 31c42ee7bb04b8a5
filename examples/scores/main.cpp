// main.cpp
#include "scores.h"

#include <varn/console/console.h>

using namespace varn;

int main()
{
    set_video_mode(3);  // takes the terminal: 80 x 25, blank in 0x07
    hide_cursor();
    show_scores();
    console_end();      // the terminal as it was found
    return 0;
}
