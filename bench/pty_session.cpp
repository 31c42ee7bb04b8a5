/*
 * Runs a program as the child of a pseudo-terminal and plays the terminal's part, so that its
 * output can be timed and keys typed at it. A session begins with one of the two starters, which
 * fork, and ends with end_session, which closes the descriptors. In between, the burst readers and
 * wait_end go through pump, which appends output to the Session, stamps its arrival, tracks the
 * cursor key mode, answers queries and notes the program's end. Nothing runs in the background: a
 * query stays unanswered, and the arrow mode out of date, until a caller reads.
 */
#include "bench/pty_session.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

double ms_between(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Forks with a new pseudo-terminal of 80 x 25; the child's side returns 0.
static pid_t fork_terminal(Session& s)
{
    struct winsize size;
    std::memset(&size, 0, sizeof size);
    size.ws_row = 25;
    size.ws_col = 80;
    s.started = Clock::now();
    s.pid = forkpty(&s.master, nullptr, nullptr, &size);
    if (s.pid < 0)
        std::perror("forkpty");
    return s.pid;
}

// The parent's side once the child runs.
static bool watch_child(Session& s)
{
    // If pidfd_open fails, pidfd is -1 and pump looks for the end with waitpid instead.
    s.pidfd = static_cast<int>(syscall(SYS_pidfd_open, s.pid, 0));
    // Non-blocking, so that a read with nothing to fetch gives EAGAIN, which pump reports as 0,
    // rather than hanging.
    fcntl(s.master, F_SETFL, fcntl(s.master, F_GETFL) | O_NONBLOCK);
    return true;
}

bool start_session(Session& s, const std::vector<std::string>& argv, const std::string& folder,
                   const std::vector<std::string>& environment)
{
    pid_t pid = fork_terminal(s);
    if (pid < 0)
        return false;
    // The child leaves by _exit, which skips flushing the stdio buffers copied from the parent.
    // The parent has already returned true by then, so a bad folder or program shows up only as
    // status 126 or 127.
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0)
            _exit(126);
        setenv("TERM", "xterm-256color", 1);
        setenv("LANG", "C.UTF-8", 1);
        for (const char* name :
             {"LC_ALL", "LC_CTYPE", "ESCDELAY", "LINES", "COLUMNS", "DIALOGRC", "NEWT_COLORS", "TMUX"})
            unsetenv(name);
        // Applied last, so a caller's TERM=vt100 replaces the default above. The split is at the
        // first '=', so a value may itself contain one.
        for (const std::string& setting : environment) {
            size_t equals = setting.find('=');
            setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
        }
        // The pointers borrow argv's strings, and execvp needs the closing null; argv must hold at
        // least the program's name.
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    return watch_child(s);
}

bool start_echo_session(Session& s)
{
    pid_t pid = fork_terminal(s);
    if (pid < 0)
        return false;
    if (pid == 0) {
        struct termios mode;
        tcgetattr(STDIN_FILENO, &mode);
        cfmakeraw(&mode);
        tcsetattr(STDIN_FILENO, TCSANOW, &mode);
        // Sent only once raw mode is on: before that the line discipline would echo keys itself
        // and hold them back until a newline. A caller reads these 5 bytes before typing.
        if (write(STDOUT_FILENO, "ready", 5) != 5)
            _exit(1);
        char buffer[256];
        for (;;) {
            ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
            if (got <= 0 || write(STDOUT_FILENO, buffer, static_cast<size_t>(got)) != got)
                _exit(0);
        }
    }
    return watch_child(s);
}

// Reaps the program without blocking. Once ended is set the pid is no longer ours to wait for,
// hence the early return.
static void note_end(Session& s)
{
    if (s.ended)
        return;
    if (waitpid(s.pid, &s.status, WNOHANG) == s.pid) {
        s.ended = true;
        s.ended_at = Clock::now();
    }
}

// Waits up to timeout_ms for output or the program's end. Returns the bytes
// read, 0 when none came, -1 when the terminal has closed.
static long pump(Session& s, int timeout_ms)
{
    struct pollfd fds[2] = {{s.master, POLLIN, 0}, {s.pidfd, POLLIN, 0}};
    // A pidfd stays readable after the end, so it is left out once ended is set; otherwise poll
    // would return at once every time.
    int count = s.pidfd >= 0 && !s.ended ? 2 : 1;
    // Without a pidfd the end is looked for every millisecond.
    if (s.pidfd < 0 && !s.ended && (timeout_ms < 0 || timeout_ms > 1))
        timeout_ms = 1;
    if (poll(fds, static_cast<nfds_t>(count), timeout_ms) < 0 && errno != EINTR)
        return -1;
    if (count == 2 && (fds[1].revents & POLLIN))
        note_end(s);
    if (s.pidfd < 0)
        note_end(s);
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
        char buffer[65536];
        ssize_t got = read(s.master, buffer, sizeof buffer);
        if (got > 0) {
            s.last_byte = Clock::now();
            s.output.append(buffer, static_cast<size_t>(got));
            // Searched over the whole output, so a sequence split between two reads is still
            // found. The later switch wins: on at 10 and off at 40 gives false.
            size_t on = s.output.rfind("\x1b[?1h");
            size_t off = s.output.rfind("\x1b[?1l");
            s.application_cursor = on != std::string::npos && (off == std::string::npos || on > off);
            // A request for the cursor's position is answered as a terminal
            // with narrow line glyphs answers the launcher's (one written at
            // the start of row 2), at once.
            for (size_t at; (at = s.output.find("\x1b[6n", s.asked_up_to)) != std::string::npos;) {
                // Moved past the 4 bytes of the request before replying, so each request is
                // answered once. One that has arrived only in part stays ahead of this mark and is
                // found when the rest comes.
                s.asked_up_to = at + 4;
                if (write(s.master, "\x1b[2;2R", 6) < 0)
                    break;
            }
            // And the device attributes query (the launcher's round trip
            // after mouse reporting is turned off) as a VT220-like terminal.
            for (size_t at; (at = s.output.find("\x1b[c", s.attributes_up_to)) != std::string::npos;) {
                s.attributes_up_to = at + 3;
                if (write(s.master, "\x1b[?62;22c", 10) < 0)
                    break;
            }
            return got;
        }
        if (got < 0 && errno == EAGAIN)
            return 0;
        return -1;
    }
    return 0;
}

// Reads until the marker has come and then QUIET_MS passed without output
// (quiet false: until wanted bytes have come).
static Burst read_until(Session& s, const char* marker, size_t wanted, bool quiet, int limit_ms)
{
    Burst burst;
    // Output already held before the call does not count towards the marker or the bytes.
    size_t from = s.output.size();
    size_t marker_length = std::strlen(marker);
    Clock::time_point begun = Clock::now();
    bool seen = false;
    for (;;) {
        Clock::time_point now = Clock::now();
        if (!seen && s.output.size() > from) {
            seen = quiet ? marker_length == 0 || s.output.find(marker, from) != std::string::npos
                         : s.output.size() - from >= wanted;
            // Overwritten on each pass until seen turns true, so it ends as the arrival time of
            // the read that completed the marker or the count.
            burst.marked = s.last_byte;
        }
        if (seen && (!quiet || ms_between(burst.last, now) >= QUIET_MS)) {
            burst.complete = true;
            break;
        }
        if (ms_between(begun, now) >= limit_ms)
            break;
        // Elapsed time is truncated, so the wait never falls short of the quiet: 20.4 ms after the
        // last byte it waits 40 ms. Before the marker it wakes at least every QUIET_MS to check
        // the limit.
        int timeout = !seen ? QUIET_MS : QUIET_MS - static_cast<int>(ms_between(burst.last, now));
        long got = pump(s, std::max(timeout, 1));
        if (got > 0) {
            // True just for the first read of the burst, when the output has grown by that read
            // alone.
            if (s.output.size() == from + static_cast<size_t>(got))
                burst.first = s.last_byte;
            burst.last = s.last_byte;
        }
        if (got < 0) {
            // A closed terminal can send no more, so a marker already seen completes the burst
            // without the quiet.
            burst.complete = seen;
            break;
        }
    }
    burst.bytes = s.output.size() - from;
    return burst;
}

Burst read_burst(Session& s, const char* marker, int limit_ms)
{
    return read_until(s, marker, 0, true, limit_ms);
}

Burst read_bytes(Session& s, size_t bytes, int limit_ms)
{
    // Stops at the first read that reaches the count, so the burst may be larger: 5 wanted and 8
    // read at once gives 8.
    return read_until(s, "", bytes, false, limit_ms);
}

Clock::time_point type_bytes(Session& s, const char* bytes)
{
    size_t length = std::strlen(bytes);
    Clock::time_point typed = Clock::now();
    if (write(s.master, bytes, length) != static_cast<ssize_t>(length))
        std::perror("write to terminal");
    return typed;
}

const char* arrow(const Session& s, bool down)
{
    if (s.application_cursor)
        return down ? "\x1bOB" : "\x1bOA";
    return down ? "\x1b[B" : "\x1b[A";
}

Clock::time_point wait_end(Session& s)
{
    Clock::time_point begun = Clock::now();
    while (!s.ended && ms_between(begun, Clock::now()) < LIMIT_MS) {
        if (pump(s, 100) < 0 && !s.ended) {
            // The terminal closed first: the end follows at once.
            if (waitpid(s.pid, &s.status, 0) == s.pid) {
                s.ended = true;
                s.ended_at = Clock::now();
            }
        }
    }
    // If LIMIT_MS passes first, this is still the default time point, so check ended before using
    // it.
    return s.ended_at;
}

void end_session(Session& s)
{
    if (!s.ended) {
        kill(s.pid, SIGKILL);
        waitpid(s.pid, &s.status, 0);
        s.ended = true;
    }
    if (s.master >= 0)
        close(s.master);
    if (s.pidfd >= 0)
        close(s.pidfd);
    // Marks both as closed, so a repeated call does not close descriptor numbers that may since
    // have been reused.
    s.master = s.pidfd = -1;
}

std::vector<std::string> peer_argv(bool dialog)
{
    static const char* const ENTRIES[] = {"BEGIN NEW GAME", "PLAY SCENARIO", "CONTINUE SAVED GAME", "DESIGN MAP",
                                          "QUIT"};
    std::vector<std::string> argv;
    if (dialog)
        argv = {"dialog", "--no-items", "--menu", "VARN", "17", "40", "5"};
    else
        argv = {"whiptail", "--notags", "--menu", "VARN", "17", "40", "5"};
    int tag = 1;
    for (const char* entry : ENTRIES) {
        // whiptail takes tag and item pairs ("1", "BEGIN NEW GAME") and --notags hides the tags;
        // dialog with --no-items takes each entry alone as its tag.
        if (!dialog)
            argv.push_back(std::to_string(tag++));
        argv.emplace_back(entry);
    }
    return argv;
}
