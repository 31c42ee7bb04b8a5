// A program in a pseudo-terminal of 80 x 25, with the benchmark as its
// terminal: everything the program writes is read from the master side and
// timestamped, and keys are typed the way a terminal types them (arrows as
// CSI or SS3, as the program has switched the cursor keys).
//
// When an update is complete: the output has contained a marker text the
// screen ends with (any byte, for an empty marker), and then nothing more
// was written for QUIET_MS. The time taken is that of the last byte before
// the quiet, so the window itself is never counted; it only has to be
// longer than any pause inside one update.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

using Clock = std::chrono::steady_clock;

constexpr int QUIET_MS = 60;     // no output this long: the update has ended
constexpr int LIMIT_MS = 10000;  // a wait gives up after this unless told otherwise

double ms_between(Clock::time_point a, Clock::time_point b);

struct Session {
    pid_t pid = -1;
    int master = -1;                  // our side of the pseudo-terminal
    int pidfd = -1;                   // readable when the program has ended
    bool ended = false;
    int status = 0;
    Clock::time_point started;        // just before the fork
    Clock::time_point ended_at;       // when the end was seen
    Clock::time_point last_byte;      // when the latest output arrived
    std::string output;               // everything the program wrote
    bool application_cursor = false;  // the program asked for SS3 arrows
    size_t asked_up_to = 0;           // cursor position requests in output before here are answered
    size_t attributes_up_to = 0;      // device attributes requests in output before here are answered
};

// Starts argv in folder under TERM=xterm-256color and LANG=C.UTF-8, with
// LC_ALL, LC_CTYPE, ESCDELAY, LINES, COLUMNS, DIALOGRC, NEWT_COLORS and TMUX
// unset, so that each program keeps its own defaults; environment adds
// NAME=value settings on top.
bool start_session(Session& s, const std::vector<std::string>& argv, const std::string& folder,
                   const std::vector<std::string>& environment = {});

// Starts the benchmark's own echo in the terminal: raw mode, every byte read
// written straight back. The least any program can take to answer a key.
bool start_echo_session(Session& s);

struct Burst {
    size_t bytes = 0;             // written in the burst
    Clock::time_point first;      // when its first byte arrived
    Clock::time_point last;       // when its last byte arrived
    Clock::time_point marked;     // when the marker (or the bytes wanted) had come
    bool complete = false;        // the marker came, then the quiet
};

// Reads until the marker has been written and the output has then been
// quiet for QUIET_MS, or limit_ms have passed.
Burst read_burst(Session& s, const char* marker, int limit_ms = LIMIT_MS);

// Reads until at least bytes more have come, or limit_ms have passed; the
// burst is complete when they did.
Burst read_bytes(Session& s, size_t bytes, int limit_ms = LIMIT_MS);

// Types bytes at the program; returns the moment just before they went.
Clock::time_point type_bytes(Session& s, const char* bytes);

// The bytes of the Down or Up arrow as the program has asked for them.
const char* arrow(const Session& s, bool down);

// Waits for the program's end, reading its output; returns when it was seen.
Clock::time_point wait_end(Session& s);

// Ends the program (SIGKILL when it has not ended) and closes the terminal.
void end_session(Session& s);

// The peers' menus of the launcher's five entries, as both benchmarks run
// them: dialog --menu, or whiptail --menu; each ends its first screen with
// PEER_SCREEN_MARKER.
std::vector<std::string> peer_argv(bool dialog);
constexpr const char* PEER_SCREEN_MARKER = "Cancel";
