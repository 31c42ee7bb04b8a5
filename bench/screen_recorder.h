// The screens the launcher's menu presents, kept by a console device that
// shows nothing (screen_recorder.cpp), for the wire benchmark to count the
// least bytes a terminal must be sent for them.
#pragma once

#include <varn/console/console.h>

namespace varn {

constexpr int MOST_SCREENS = 16;

struct RecordedScreens {
    unsigned char cells[MOST_SCREENS][SCREEN_BYTES];  // each screen as presented
    int cursor_column[MOST_SCREENS];                  // where its cursor stood
    int cursor_row[MOST_SCREENS];
    int count;
};

// Filled by running the launcher (run_launcher) on that device: the title
// screen with the bar on each entry in turn, down to QUIT and back, then on
// PLAY SCENARIO, then the picker's screen and its bar two names down and
// back. At the end the record is written whole to record_fd and the process
// ends.
extern RecordedScreens recorded;
extern int record_fd;

constexpr int MENU_SCREENS = 9;     // screens 0-8: the first, then 8 moves
constexpr int PICKER_SCREEN = 10;   // after screen 9, the bar on PLAY SCENARIO
constexpr int RECORDED_SCREENS = 15;

}  // namespace varn
