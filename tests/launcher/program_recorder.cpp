/*
 * Test and launcher code meet in one global recorder: the test presets results, run_program fills
 * calls, and both last until recorder_reset.
 */
#include "tests/launcher/program_recorder.h"

#include "launcher/run_program.h"
#include <varn/testing/scripted_device.h>

#include <cstdio>
#include <cstring>

namespace varn {

ProgramRecorder recorder;

void recorder_reset()
{
    std::memset(&recorder, 0, sizeof recorder);
}

int run_program(const char* name, const char* arg1, const char* arg2)
{
    int index = recorder.count++;
    // The ninth call gets index 8 and leaves here, before calls[8] or results[8] would be touched.
    if (index >= RECORDED_CALLS)
        return 0;
    ProgramCall& call = recorder.calls[index];
    std::snprintf(call.name, sizeof call.name, "%s", name);
    // A null pointer ends the argument list, as for the real program start.
    const char* given[2] = {arg1, arg1 != nullptr ? arg2 : nullptr};
    call.arg_count = 0;
    for (const char* arg : given) {
        if (arg == nullptr)
            break;
        std::snprintf(call.args[call.arg_count], sizeof call.args[0], "%s", arg);
        ++call.arg_count;
    }
    std::memcpy(call.screen, ScreenBuffer, sizeof call.screen);
    // Must be read before CHILD_CURSOR overwrites it below, or the launcher's own shape is lost.
    call.cursor = cursor_shape;
    call.waits = scripted.waits;
    cursor_shape = CHILD_CURSOR;
    return recorder.results[index];
}

}  // namespace varn
