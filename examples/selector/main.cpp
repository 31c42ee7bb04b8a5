// main.cpp
#include "selector.h"

#include <varn/console/console.h>

#include <cstdio>

using namespace varn;

int main(int, char** argv)
{
    set_program_name(argv[0]);  // the too-small notice names the program
    set_video_mode(3);          // takes the terminal: 80 x 25, blank in 0x07
    hide_cursor();
    int chosen = choose_scenario();
    console_end();              // the terminal as it was found
    if (chosen >= 0)
        std::printf("%s\n", scenarios[chosen]);
    return chosen >= 0 ? 0 : 1;
}
