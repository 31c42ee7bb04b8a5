// A stand-in for the program start, linked into the launcher's tests in
// place of the real one: it starts nothing, writes down each call together
// with the screen and the cursor as they stood at that moment, and returns
// the result the test set for that call.
#pragma once

#include <varn/console/console.h>

namespace varn {

// Calls written down at most; later ones are counted and return 0.
constexpr int RECORDED_CALLS = 8;

struct ProgramCall {
    char name[16];                       // program name as passed, cut to fit
    char args[2][16];                    // the arguments given, cut to fit
    int arg_count;                       // 0, 1 or 2
    unsigned char screen[SCREEN_BYTES];  // ScreenBuffer at the call
    CursorShape cursor;                  // cursor_shape at the call
    int waits;                           // key waits the device had seen by then
};

struct ProgramRecorder {
    int results[RECORDED_CALLS];         // what call i returns (0 unless set)
    ProgramCall calls[RECORDED_CALLS];   // the calls in order
    int count;                           // calls made, even past RECORDED_CALLS
};

extern ProgramRecorder recorder;

// Forgets every call and sets every result back to 0.
void recorder_reset();

// After writing a call down the recorder leaves the cursor visible (scan
// lines 6-7), as a child program that shows its own cursor would.
constexpr CursorShape CHILD_CURSOR = {6, 7};

}  // namespace varn
