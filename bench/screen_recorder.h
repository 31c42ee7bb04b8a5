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

// Filled by running the launcher's menu (run_launcher) on that device: the
// title screen with the bar on each entry in turn, down to QUIT and back.
extern RecordedScreens recorded;

}  // namespace varn
