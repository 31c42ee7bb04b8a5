// Measures the launcher in a pseudo-terminal of 80 x 25, side by side with
// `dialog --menu` showing the same five entries, and prints one table.
//
// Every program runs under TERM=xterm-256color and LANG=C.UTF-8, with
// ESCDELAY, LINES and COLUMNS unset, so each keeps its own defaults. The
// benchmark plays the terminal: it reads everything the program writes from
// the master side, timestamps it, and types keys the way a terminal would
// (arrows as CSI or SS3 depending on whether the program switched the cursor
// keys to application mode).
//
// When a screen is complete: the output has contained a marker text the
// screen ends with, and then nothing more was written for QUIET_MS. The
// time taken is that of the last byte before the quiet, so the window itself
// is never counted; it only has to be longer than any pause inside one
// update. Markers: the last credit line for the launcher's title screen,
// dialog's Cancel button for its menu, the picker's last name for the file
// picker; a bar move needs no marker (its first byte, then the quiet).
//
//   launcher_bench [--dump FOLDER] [--only starts|main|picker]
//
// --dump writes each program's raw output of the main session to FOLDER;
// --only runs one part (its figures alone are meaningful).
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <string>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifndef LAUNCHER_PATH
#error "LAUNCHER_PATH names the launcher program"
#endif
#ifndef DEMO_DIR
#error "DEMO_DIR names the demo package folder"
#endif

using Clock = std::chrono::steady_clock;

constexpr int QUIET_MS = 60;        // no output this long: the update has ended
constexpr int LIMIT_MS = 10000;     // any single wait gives up after this
constexpr int START_RUNS = 21;      // sessions that measure start and Esc on QUIT
constexpr int KEY_MOVES = 50;       // bar moves timed in the main session
constexpr int IDLE_SECONDS = 5;     // the menu left waiting
constexpr int PICKER_FILES = 100000;
constexpr int PICKER_RUNS = 6;      // the first meets a cold cache and is shown apart

static double ms_between(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// ---------------------------------------------------------------- the programs

struct Program {
    const char* name;                 // as shown in the table
    std::vector<std::string> argv;    // how it is started
    const char* screen_marker;        // text its first screen ends with
    int down_to_quit;                 // Down presses from the first entry to QUIT
};

static Program launcher_program()
{
    return {"launcher", {LAUNCHER_PATH}, "authors of this package", 4};
}

static Program dialog_program()
{
    return {"dialog",
            {"dialog", "--no-items", "--menu", "VARN", "17", "40", "5", "BEGIN NEW GAME", "PLAY SCENARIO",
             "CONTINUE SAVED GAME", "DESIGN MAP", "QUIT"},
            "Cancel",
            4};
}

// ---------------------------------------------------------------- a session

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
};

static bool start_session(Session& s, const std::vector<std::string>& argv, const std::string& dir)
{
    struct winsize size;
    std::memset(&size, 0, sizeof size);
    size.ws_row = 25;
    size.ws_col = 80;
    s.started = Clock::now();
    s.pid = forkpty(&s.master, nullptr, nullptr, &size);
    if (s.pid < 0) {
        std::perror("forkpty");
        return false;
    }
    if (s.pid == 0) {
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        setenv("TERM", "xterm-256color", 1);
        setenv("LANG", "C.UTF-8", 1);
        for (const char* name : {"LC_ALL", "LC_CTYPE", "ESCDELAY", "LINES", "COLUMNS", "DIALOGRC", "TMUX"})
            unsetenv(name);
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    s.pidfd = static_cast<int>(syscall(SYS_pidfd_open, s.pid, 0));
    fcntl(s.master, F_SETFL, fcntl(s.master, F_GETFL) | O_NONBLOCK);
    return true;
}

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
            size_t on = s.output.rfind("\x1b[?1h");
            size_t off = s.output.rfind("\x1b[?1l");
            s.application_cursor = on != std::string::npos && (off == std::string::npos || on > off);
            return got;
        }
        if (got < 0 && errno == EAGAIN)
            return 0;
        return -1;
    }
    return 0;
}

struct Burst {
    size_t bytes = 0;             // written in the burst
    Clock::time_point first;      // when its first byte arrived
    Clock::time_point last;       // when its last byte arrived
    bool complete = false;        // the marker (or any byte) came, then the quiet
};

// Reads until the marker has been written (any byte, when it is empty) and
// the output has then been quiet for QUIET_MS.
static Burst read_burst(Session& s, const char* marker)
{
    Burst burst;
    size_t from = s.output.size();
    size_t marker_length = std::strlen(marker);
    Clock::time_point begun = Clock::now();
    bool seen = false;
    for (;;) {
        Clock::time_point now = Clock::now();
        if (!seen && s.output.size() > from)
            seen = marker_length == 0 || s.output.find(marker, from) != std::string::npos;
        if (seen && ms_between(burst.last, now) >= QUIET_MS) {
            burst.complete = true;
            break;
        }
        if (ms_between(begun, now) >= LIMIT_MS)
            break;
        int timeout = seen ? QUIET_MS - static_cast<int>(ms_between(burst.last, now)) : QUIET_MS;
        long got = pump(s, std::max(timeout, 1));
        if (got > 0) {
            if (s.output.size() == from + static_cast<size_t>(got))
                burst.first = s.last_byte;
            burst.last = s.last_byte;
        }
        if (got < 0) {
            burst.complete = seen;
            break;
        }
    }
    burst.bytes = s.output.size() - from;
    return burst;
}

// Types bytes at the program; returns the moment just before they went.
static Clock::time_point type_bytes(Session& s, const char* bytes)
{
    size_t length = std::strlen(bytes);
    Clock::time_point typed = Clock::now();
    if (write(s.master, bytes, length) != static_cast<ssize_t>(length))
        std::perror("write to terminal");
    return typed;
}

static const char* arrow(const Session& s, bool down)
{
    if (s.application_cursor)
        return down ? "\x1bOB" : "\x1bOA";
    return down ? "\x1b[B" : "\x1b[A";
}

// Waits for the program's end, reading its output; returns the time it was seen.
static Clock::time_point wait_end(Session& s)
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
    return s.ended_at;
}

static void end_session(Session& s)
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
    s.master = s.pidfd = -1;
}

// ---------------------------------------------------------------- /proc

// Processor time used so far, in milliseconds (nanoseconds from schedstat
// where the kernel keeps it, else clock ticks from stat).
static double cpu_ms(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/schedstat", static_cast<int>(pid));
    std::ifstream schedstat(path);
    unsigned long long nanoseconds = 0;
    if (schedstat >> nanoseconds)
        return static_cast<double>(nanoseconds) / 1e6;
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    std::ifstream stat(path);
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    size_t close_paren = text.rfind(')');
    if (close_paren == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(close_paren + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        if (i == 15)
            stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A numeric field of /proc/PID/status ("VmHWM", "voluntary_ctxt_switches").
static long status_field(pid_t pid, const char* name)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/status", static_cast<int>(pid));
    std::ifstream status(path);
    std::string line;
    std::string prefix = std::string(name) + ":";
    while (std::getline(status, line)) {
        if (line.compare(0, prefix.size(), prefix) == 0)
            return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
    }
    return -1;
}

static long wakeups(pid_t pid)
{
    return status_field(pid, "voluntary_ctxt_switches") + status_field(pid, "nonvoluntary_ctxt_switches");
}

// ---------------------------------------------------------------- figures

struct Figures {
    std::vector<double> first_screen_ms;  // one per start
    size_t first_screen_bytes = 0;
    std::vector<double> esc_exit_ms;      // one per start
    std::vector<double> key_ms;           // one per bar move
    std::vector<size_t> down_bytes, up_bytes;
    double idle_cpu_ms = -1;
    long idle_wakeups = -1;
    size_t idle_bytes = 0;
    long peak_kib = -1;
    std::vector<double> picker_ms;        // launcher only
    std::vector<double> picker_first_ms;  // Enter to the first byte of the picker
    std::vector<double> picker_cpu_ms;    // processor time from Enter to the names
    std::vector<double> folder_read_ms;   // the folder read by this benchmark alone
    bool failed = false;
    std::string failure;
};

static double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The median without the first value, which met cold caches.
static double warm_median(const std::vector<double>& values)
{
    return values.size() < 2 ? -1 : median(std::vector<double>(values.begin() + 1, values.end()));
}

static double worst(const std::vector<double>& values)
{
    return values.empty() ? -1 : *std::max_element(values.begin(), values.end());
}

static double mean(const std::vector<size_t>& values)
{
    double sum = 0;
    for (size_t v : values)
        sum += static_cast<double>(v);
    return values.empty() ? -1 : sum / static_cast<double>(values.size());
}

static void fail(Figures& f, const std::string& what)
{
    if (!f.failed)
        f.failure = what;
    f.failed = true;
}

// Starts the program and waits for its first complete screen.
static bool start_and_show(Session& s, const Program& p, const std::string& dir, Figures& f)
{
    if (!start_session(s, p.argv, dir)) {
        fail(f, "could not start");
        return false;
    }
    Burst first = read_burst(s, p.screen_marker);
    if (!first.complete) {
        fail(f, std::string("no complete first screen (marker \"") + p.screen_marker + "\")");
        return false;
    }
    f.first_screen_ms.push_back(ms_between(s.started, first.last));
    f.first_screen_bytes = first.bytes;
    return true;
}

// One bar move; returns its burst.
static Burst move_bar(Session& s, bool down)
{
    type_bytes(s, arrow(s, down));
    return read_burst(s, "");
}

// Bar to QUIT, then Esc, timed to the program's end.
static void quit_with_esc(Session& s, const Program& p, Figures& f)
{
    for (int i = 0; i < p.down_to_quit; ++i)
        move_bar(s, true);
    Clock::time_point typed = type_bytes(s, "\x1b");
    Clock::time_point end = wait_end(s);
    if (!s.ended) {
        fail(f, "did not end on Esc");
        return;
    }
    f.esc_exit_ms.push_back(ms_between(typed, end));
}

// Short sessions: start, first screen, Esc on QUIT.
static void measure_starts(const Program& p, const std::string& dir, Figures& f)
{
    Session s;
    if (start_and_show(s, p, dir, f))
        quit_with_esc(s, p, f);
    end_session(s);
}

// The long session: 50 bar moves, 5 s idle, peak memory, Esc on QUIT.
static void measure_main(const Program& p, const std::string& dir, Figures& f, const char* dump)
{
    Session s;
    if (!start_and_show(s, p, dir, f)) {
        end_session(s);
        return;
    }
    f.first_screen_ms.pop_back();  // the short sessions measure the start
    for (int i = 0; i < KEY_MOVES; ++i) {
        bool down = i % 2 == 0;
        Clock::time_point typed = type_bytes(s, arrow(s, down));
        Burst burst = read_burst(s, "");
        if (!burst.complete) {
            fail(f, "no screen update after an arrow key");
            break;
        }
        f.key_ms.push_back(ms_between(typed, burst.last));
        (down ? f.down_bytes : f.up_bytes).push_back(burst.bytes);
    }

    double cpu_before = cpu_ms(s.pid);
    long wakeups_before = wakeups(s.pid);
    size_t bytes_before = s.output.size();
    Clock::time_point idle_start = Clock::now();
    while (ms_between(idle_start, Clock::now()) < IDLE_SECONDS * 1000.0 && !s.ended)
        pump(s, 100);
    f.idle_cpu_ms = cpu_ms(s.pid) - cpu_before;
    f.idle_wakeups = wakeups(s.pid) - wakeups_before;
    f.idle_bytes = s.output.size() - bytes_before;

    f.peak_kib = status_field(s.pid, "VmHWM");
    quit_with_esc(s, p, f);
    if (dump != nullptr) {
        std::ofstream out(std::string(dump) + "/" + p.name + ".out", std::ios::binary);
        out << s.output;
    }
    end_session(s);
}

// ---------------------------------------------------------------- the picker folder

// File i of the picker's folder: every tenth a scenario, the rest maps and texts.
static std::string picker_file(const std::string& folder, int i)
{
    char name[32];
    const char* extension = i % 10 == 0 ? "sce" : i % 2 == 0 ? "map" : "txt";
    std::snprintf(name, sizeof name, "/f%06d.%s", i, extension);
    return folder + name;
}

static std::string make_picker_folder()
{
    const char* temp = std::getenv("TMPDIR");
    std::string pattern = std::string(temp && *temp ? temp : "/tmp") + "/launcher_bench.XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    if (mkdtemp(name.data()) == nullptr) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    std::string folder = name.data();
    for (int i = 0; i < PICKER_FILES; ++i) {
        int fd = open(picker_file(folder, i).c_str(), O_CREAT | O_WRONLY | O_EXCL, 0600);
        if (fd < 0) {
            std::perror(picker_file(folder, i).c_str());
            std::exit(1);
        }
        close(fd);
    }
    return folder;
}

// What the kernel alone takes to list the folder: every entry read, nothing
// done with it. The picker cannot be faster than this.
static double read_folder_ms(const std::string& folder)
{
    Clock::time_point start = Clock::now();
    DIR* directory = opendir(folder.c_str());
    if (directory == nullptr)
        return -1;
    long entries = 0;
    while (readdir(directory) != nullptr)
        ++entries;
    closedir(directory);
    double elapsed = ms_between(start, Clock::now());
    return entries > PICKER_FILES ? elapsed : -1;
}

static void remove_picker_folder(const std::string& folder)
{
    for (int i = 0; i < PICKER_FILES; ++i)
        unlink(picker_file(folder, i).c_str());
    rmdir(folder.c_str());
}

// PLAY SCENARIO in the folder of 100,000 files: Enter to the picker's names.
// The picker shows the first 33 scenario names, the last of them f000320.sce.
static void measure_picker(const Program& p, const std::string& folder, Figures& f)
{
    for (int run = 0; run < PICKER_RUNS; ++run) {
        Session s;
        Figures ignored;
        if (!start_and_show(s, p, folder, ignored)) {
            fail(f, "picker folder: " + ignored.failure);
            end_session(s);
            return;
        }
        move_bar(s, true);
        double cpu_before = cpu_ms(s.pid);
        Clock::time_point typed = type_bytes(s, "\r");
        Burst burst = read_burst(s, "f000320.sce");
        if (!burst.complete) {
            fail(f, "the picker's names never showed");
            end_session(s);
            return;
        }
        f.picker_ms.push_back(ms_between(typed, burst.last));
        f.picker_first_ms.push_back(ms_between(typed, burst.first));
        f.picker_cpu_ms.push_back(cpu_ms(s.pid) - cpu_before);
        f.folder_read_ms.push_back(read_folder_ms(folder));
        kill(s.pid, SIGTERM);
        wait_end(s);
        end_session(s);
    }
}

// ---------------------------------------------------------------- the table

static std::string number(double value, int decimals)
{
    if (value < 0)
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

static std::string count(long value)
{
    return number(static_cast<double>(value), 0);
}

static std::string count(size_t value)
{
    return number(static_cast<double>(value), 0);
}

static void row(const std::string& figure, const std::string& launcher, const std::string& dialog,
                const char* goal, const char* met)
{
    std::printf("| %-46s | %14s | %14s | %-20s | %-4s |\n", figure.c_str(), launcher.c_str(), dialog.c_str(), goal,
                met);
}

// The machine the figures were taken on.
static void print_machine()
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line, model = "?";
    while (std::getline(cpuinfo, line)) {
        if (line.compare(0, 10, "model name") == 0) {
            model = line.substr(line.find(':') + 2);
            break;
        }
    }
    struct utsname system;
    std::string kernel = uname(&system) == 0 ? std::string(system.sysname) + " " + system.release : "?";
    char date[32] = "?";
    std::time_t now = std::time(nullptr);
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
    std::printf("machine: %ld processors, %s, %s, %s\n", sysconf(_SC_NPROCESSORS_ONLN), model.c_str(),
                kernel.c_str(), date);
}

static std::string label(const char* format, size_t count)
{
    char text[64];
    std::snprintf(text, sizeof text, format, static_cast<int>(count));
    return text;
}

// "-" when the figure was not taken (a part left out, or it failed).
static const char* met(double figure, bool goal_met)
{
    if (figure < 0)
        return "-";
    return goal_met ? "yes" : "NO";
}

int main(int argc, char** argv)
{
    const char* dump = nullptr;
    std::string only;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--dump") == 0)
            dump = argv[i + 1];
        else if (std::strcmp(argv[i], "--only") == 0)
            only = argv[i + 1];
    }
    std::signal(SIGPIPE, SIG_IGN);

    Program programs[2] = {launcher_program(), dialog_program()};
    Figures figures[2];
    print_machine();
    std::printf("terminal 80 x 25, TERM=xterm-256color, LANG=C.UTF-8, quiet window %d ms\n", QUIET_MS);
    std::printf("launcher: %s in %s\n", LAUNCHER_PATH, DEMO_DIR);
    std::fflush(stdout);

    // The starts alternate between the programs, so that both meet the same
    // state of the machine.
    for (int run = 0; run < START_RUNS && (only.empty() || only == "starts"); ++run) {
        for (int i = 0; i < 2; ++i)
            measure_starts(programs[i], DEMO_DIR, figures[i]);
    }
    for (int i = 0; i < 2 && (only.empty() || only == "main"); ++i)
        measure_main(programs[i], DEMO_DIR, figures[i], dump);

    if (only.empty() || only == "picker") {
        std::printf("making %d files for the picker...\n", PICKER_FILES);
        std::fflush(stdout);
        std::string folder = make_picker_folder();
        measure_picker(programs[0], folder, figures[0]);
        remove_picker_folder(folder);
    }

    const Figures& l = figures[0];
    const Figures& d = figures[1];
    for (int i = 0; i < 2; ++i) {
        if (figures[i].failed)
            std::printf("%s: FAILED: %s\n", programs[i].name, figures[i].failure.c_str());
    }

    std::printf("\n");
    row("figure", "launcher", "dialog", "goal", "met?");
    std::printf("|%s|%s|%s|%s|%s|\n", std::string(48, '-').c_str(), std::string(16, '-').c_str(),
                std::string(16, '-').c_str(), std::string(22, '-').c_str(), std::string(6, '-').c_str());

    double l_first = median(l.first_screen_ms), d_first = median(d.first_screen_ms);
    row(label("first complete screen, ms (median of %d)", l.first_screen_ms.size()), number(l_first, 2), number(d_first, 2),
        "<= dialog", met(l_first, l_first <= d_first));
    row("  bytes of the first screen", count(l.first_screen_bytes), count(d.first_screen_bytes), "", "");

    double l_down = mean(l.down_bytes), l_up = mean(l.up_bytes);
    double d_down = mean(d.down_bytes), d_up = mean(d.up_bytes);
    double l_move = (l_down + l_up) / 2, d_move = (d_down + d_up) / 2;
    row("bytes per bar move (down and up, mean)", number(l_move, 1), number(d_move, 1), "<= 100 (least ~92)",
        met(l_move, l_move <= 100));
    row("  down / up", number(l_down, 1) + " / " + number(l_up, 1), number(d_down, 1) + " / " + number(d_up, 1),
        "", "");

    double l_key = median(l.key_ms), d_key = median(d.key_ms);
    row(label("key to screen, ms, median of %d", l.key_ms.size()), number(l_key, 3), number(d_key, 3), "<= dialog",
        met(l_key, l_key <= d_key));
    double l_worst = worst(l.key_ms), d_worst = worst(d.key_ms);
    row(label("key to screen, ms, worst of %d", l.key_ms.size()), number(l_worst, 3), number(d_worst, 3), "<= dialog",
        met(l_worst, l_worst <= d_worst));

    double l_esc = median(l.esc_exit_ms), d_esc = median(d.esc_exit_ms);
    row(label("Esc on QUIT to exit, ms (median of %d)", l.esc_exit_ms.size()), number(l_esc, 2), number(d_esc, 2),
        "< 50", met(l_esc, l_esc < 50));
    double l_esc_worst = worst(l.esc_exit_ms), d_esc_worst = worst(d.esc_exit_ms);
    row(label("  worst of %d", l.esc_exit_ms.size()), number(l_esc_worst, 2), number(d_esc_worst, 2), "< 50",
        met(l_esc_worst, l_esc_worst < 50));

    row(label("processor time while idle %d s, ms", IDLE_SECONDS), number(l.idle_cpu_ms, 3),
        number(d.idle_cpu_ms, 3), "", "");
    row(label("wake-ups while idle %d s", IDLE_SECONDS), count(l.idle_wakeups), count(d.idle_wakeups), "0",
        met(static_cast<double>(l.idle_wakeups), l.idle_wakeups == 0));
    row("  bytes written while idle", count(l.idle_bytes), count(d.idle_bytes), "", "");

    row("peak resident memory, KiB (VmHWM)", count(l.peak_kib), count(d.peak_kib), "<= dialog",
        met(static_cast<double>(l.peak_kib), l.peak_kib <= d.peak_kib));

    double picker = warm_median(l.picker_ms);
    row(label("picker on 100,000 files, ms (median of %d)", l.picker_ms.size() - (l.picker_ms.empty() ? 0 : 1)), number(picker, 2), "-", "< 50",
        met(picker, picker < 50));
    row("  first run", number(l.picker_ms.empty() ? -1 : l.picker_ms[0], 2), "-", "", "");
    row("  Enter to its first byte, ms (median)", number(warm_median(l.picker_first_ms), 2), "-", "", "");
    row("  processor time, Enter to names, ms (median)", number(warm_median(l.picker_cpu_ms), 2), "-", "", "");
    row("  the folder's bare readdir, ms (median)", number(warm_median(l.folder_read_ms), 2), "-", "", "");
    return l.failed || d.failed ? 1 : 0;
}
