// Measures the launcher in a pseudo-terminal of 80 x 25 beside
// `dialog --menu` and `whiptail --menu` showing the same five entries, and
// beside the floors: what the least program could do in the same place.
// Prints one table, in the form bench/README.md takes.
//
//   launcher_bench [--dump FOLDER] [--only starts|main|picker|path]
//
// --dump writes each program's raw output of its main session to FOLDER;
// --only runs one part (its rows alone are filled in).
#include "bench/bench_files.h"
#include "bench/figures.h"
#include "bench/launcher_paths.h"
#include "bench/pty_session.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>


constexpr int START_RUNS = 21;       // sessions that measure the start and Esc on QUIT
constexpr int KEY_MOVES = 50;        // bar moves timed in the main session
constexpr int TRACED_MOVES = 20;     // bar moves with the system calls counted
constexpr int IDLE_SECONDS = 5;      // the menu left waiting
constexpr int PICKER_SIZES[] = {100000, 1000000};  // files in the picker's folder
constexpr int PICKER_RUNS = 12;      // the first meets a cold cache and is left out
constexpr int PATH_ENTRIES = 10000;  // the long PATH: one folder this often
constexpr int PATH_FOLDER_FILES = 1000;
constexpr int PATH_RUNS = 3;

// Floors that are counts rather than measurements. The bytes a screen or a
// bar move needs are counted from the cells, for each terminal type, by
// wire_bench; here their rows stand beside the peers only. A bar move needs
// one poll, one read, one write. Esc can be told from the start of an arrow
// only by waiting the escape delay.
constexpr double SYSCALLS_PER_MOVE_FLOOR = 3;
constexpr double ESC_DELAY_MS = 25;

// ---------------------------------------------------------------- the programs

struct Program {
    const char* name;                 // as shown in the table
    std::vector<std::string> argv;    // how it is started
    const char* screen_marker;        // text its first screen ends with
    int down_to_quit;                 // Down presses from the first entry to QUIT
};

enum { LAUNCHER, DIALOG, WHIPTAIL, PROGRAMS };

static Program program(int which)
{
    if (which == LAUNCHER)
        return {"launcher", {LAUNCHER_PATH}, "authors of this package", 4};
    return {which == DIALOG ? "dialog" : "whiptail", peer_argv(which == DIALOG), PEER_SCREEN_MARKER, 4};
}

// ---------------------------------------------------------------- /proc

// Processor time used so far, in milliseconds (nanoseconds from schedstat).
static double cpu_ms(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/schedstat", static_cast<int>(pid));
    std::ifstream schedstat(path);
    unsigned long long nanoseconds = 0;
    if (schedstat >> nanoseconds)
        return static_cast<double>(nanoseconds) / 1e6;
    return -1;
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
    double first_screen_bytes = -1;
    double drawing_write_bytes = -1;      // the one write that draws the first screen
    std::string first_writes;             // the sizes of the writes up to it
    std::vector<double> esc_exit_ms;      // one per start
    std::vector<double> key_ms;           // one per bar move
    std::vector<double> move_bytes;       // one per bar move
    double syscalls_per_move = -1;
    std::string syscalls_seen;            // which, per move
    double idle_cpu_ms = -1;
    double idle_wakeups = -1;
    double idle_bytes = -1;
    double peak_kib = -1;
    std::string failure;
};

static void fail(Figures& f, const std::string& what)
{
    if (f.failure.empty())
        f.failure = what;
}

static double mean(const std::vector<double>& values)
{
    double sum = 0;
    for (double v : values)
        sum += v;
    return values.empty() ? -1 : sum / static_cast<double>(values.size());
}

// The median without the first value, which met cold caches.
static double warm_median(const std::vector<double>& values)
{
    return values.size() < 2 ? -1 : median(std::vector<double>(values.begin() + 1, values.end()));
}

// ---------------------------------------------------------------- measurements

// Starts the program and waits for its first complete screen.
static bool start_and_show(Session& s, const Program& p, const std::string& folder, Figures& f,
                           const std::vector<std::string>& environment = {})
{
    if (!start_session(s, p.argv, folder, environment)) {
        fail(f, "could not start");
        return false;
    }
    Burst first = read_burst(s, p.screen_marker);
    if (!first.complete) {
        fail(f, std::string("no complete first screen (marker \"") + p.screen_marker + "\")");
        return false;
    }
    f.first_screen_ms.push_back(ms_between(s.started, first.last));
    f.first_screen_bytes = static_cast<double>(first.bytes);
    return true;
}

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

// A short session: start, first screen, Esc on QUIT.
static void measure_start(const Program& p, Figures& f)
{
    Session s;
    if (start_and_show(s, p, DEMO_DIR, f))
        quit_with_esc(s, p, f);
    end_session(s);
}

// Starts the program once more under `strace -e trace=write` and notes the
// size of each write up to its first complete screen. The drawing write is
// the largest, when it holds at least half the bytes: a program that draws
// its screen piece by piece has none.
static void measure_first_writes(const Program& p, Figures& f)
{
    std::string trace = temporary_base() + "/launcher_bench_writes." + p.name;
    std::vector<std::string> argv = {"strace", "-f", "-qq", "-e", "trace=write,writev", "-e", "signal=none",
                                     "-o", trace, "--"};
    argv.insert(argv.end(), p.argv.begin(), p.argv.end());
    Session s;
    if (start_session(s, argv, DEMO_DIR) && read_burst(s, p.screen_marker).complete) {
        // SIGTERM to the whole group: strace itself waits for the program.
        kill(-s.pid, SIGTERM);
        wait_end(s);
    }
    end_session(s);

    std::ifstream in(trace);
    std::vector<double> sizes;
    double total = 0;
    for (std::string line; std::getline(in, line);) {
        // PID write(1, "..."..., 46)  = 46, the result after padding.
        size_t equals = line.rfind(" = ");
        if (equals == std::string::npos || line.find(" write") == std::string::npos)
            continue;
        double bytes = std::strtod(line.c_str() + equals + 3, nullptr);
        // What came after the first screen (the end on SIGTERM) is not its.
        if (total >= f.first_screen_bytes)
            break;
        sizes.push_back(bytes);
        total += bytes;
    }
    std::remove(trace.c_str());
    double largest = sizes.empty() ? -1 : *std::max_element(sizes.begin(), sizes.end());
    if (largest >= 0 && 2 * largest >= total)
        f.drawing_write_bytes = largest;
    f.first_writes = std::to_string(sizes.size()) + " writes";
    if (sizes.size() <= 8) {
        f.first_writes += ":";
        for (double bytes : sizes)
            f.first_writes += " " + number(bytes, 0);
    }
}

// Counts the system calls of the program (and of any child) over
// TRACED_MOVES bar moves, with strace attached meanwhile. The attach finds
// the program in its wait for the first key; a wait the kernel resumes after
// the attach is counted as restart_syscall, and it is that move's wait. The
// wait after the last move has not returned when strace leaves, so the
// count is that of the moves alone.
static void count_syscalls(Session& s, Figures& f)
{
    std::string summary = temporary_base() + "/launcher_bench_strace." + std::to_string(s.pid);
    pid_t tracer = fork();
    if (tracer == 0) {
        std::string pid = std::to_string(s.pid);
        execlp("strace", "strace", "-c", "-f", "-q", "-o", summary.c_str(), "-p", pid.c_str(),
               static_cast<char*>(nullptr));
        _exit(127);
    }
    if (tracer < 0)
        return;
    Clock::time_point begun = Clock::now();
    while (status_field(s.pid, "TracerPid") != tracer && ms_between(begun, Clock::now()) < 3000)
        usleep(1000);
    if (status_field(s.pid, "TracerPid") != tracer) {
        kill(tracer, SIGKILL);
        waitpid(tracer, nullptr, 0);
        fail(f, "strace could not attach");
        return;
    }
    for (int i = 0; i < TRACED_MOVES; ++i)
        move_bar(s, i % 2 == 0);
    kill(tracer, SIGINT);
    waitpid(tracer, nullptr, 0);

    std::ifstream in(summary);
    std::string line;
    std::vector<std::pair<double, std::string>> calls;
    double total = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::vector<std::string> words;
        for (std::string word; fields >> word;)
            words.push_back(word);
        if (words.size() < 5 || words[0][0] < '0' || words[0][0] > '9' || words.back() == "total")
            continue;
        double count = std::strtod(words[3].c_str(), nullptr);
        total += count;
        calls.emplace_back(count, words.back());
    }
    std::remove(summary.c_str());
    std::sort(calls.rbegin(), calls.rend());
    f.syscalls_per_move = total / TRACED_MOVES;
    for (const auto& call : calls)
        f.syscalls_seen += (f.syscalls_seen.empty() ? "" : ", ") + call.second + " " + number(call.first / TRACED_MOVES, 2);
}

// The long session: bar moves timed, system calls counted, the menu left
// idle, peak memory, Esc on QUIT.
static void measure_main(const Program& p, Figures& f, const char* dump)
{
    Session s;
    if (!start_and_show(s, p, DEMO_DIR, f)) {
        end_session(s);
        return;
    }
    f.first_screen_ms.pop_back();  // the short sessions measure the start
    for (int i = 0; i < KEY_MOVES; ++i) {
        Clock::time_point typed = type_bytes(s, arrow(s, i % 2 == 0));
        Burst burst = read_burst(s, "");
        if (!burst.complete) {
            fail(f, "no screen update after an arrow key");
            break;
        }
        f.key_ms.push_back(ms_between(typed, burst.last));
        f.move_bytes.push_back(static_cast<double>(burst.bytes));
    }

    double cpu_before = cpu_ms(s.pid);
    long wakeups_before = wakeups(s.pid);
    size_t bytes_before = s.output.size();
    Clock::time_point idle_start = Clock::now();
    while (ms_between(idle_start, Clock::now()) < IDLE_SECONDS * 1000.0 && !s.ended)
        read_burst(s, "", 100);
    f.idle_cpu_ms = cpu_ms(s.pid) - cpu_before;
    f.idle_wakeups = static_cast<double>(wakeups(s.pid) - wakeups_before);
    f.idle_bytes = static_cast<double>(s.output.size() - bytes_before);

    count_syscalls(s, f);
    f.peak_kib = static_cast<double>(status_field(s.pid, "VmHWM"));
    quit_with_esc(s, p, f);
    if (dump != nullptr) {
        std::ofstream out(std::string(dump) + "/" + p.name + ".out", std::ios::binary);
        out << s.output;
    }
    end_session(s);
}

// ---------------------------------------------------------------- floors

struct Floors {
    std::vector<double> start_ms;  // fork to the first byte of /bin/echo
    std::vector<double> echo_ms;   // an arrow typed to its echo
};

static void measure_bare_start(Floors& floors)
{
    Session s;
    if (start_session(s, {"echo", "x"}, DEMO_DIR)) {
        Burst burst = read_bytes(s, 1);
        if (burst.complete)
            floors.start_ms.push_back(ms_between(s.started, burst.last));
        wait_end(s);
    }
    end_session(s);
}

static void measure_echo(Floors& floors)
{
    Session s;
    if (start_echo_session(s) && read_bytes(s, 5).complete) {
        for (int i = 0; i < KEY_MOVES; ++i) {
            Clock::time_point typed = type_bytes(s, i % 2 == 0 ? "\x1b[B" : "\x1b[A");
            Burst burst = read_bytes(s, 3);
            if (burst.complete)
                floors.echo_ms.push_back(ms_between(typed, burst.last));
        }
    }
    end_session(s);
}

// ---------------------------------------------------------------- the picker

struct PickerFigures {
    std::string kind;                    // the file system
    int files;
    std::vector<double> enter_ms;        // Enter on PLAY SCENARIO to the picker's names
    std::vector<double> enter_cpu_ms;    // the launcher's processor time meanwhile
    std::vector<double> readdir_ms;      // the same folder read bare by this benchmark
    std::vector<double> readdir_cpu_ms;  // and the processor time of that read
};

struct BareRead {
    double ms, cpu_ms;
};

// Every entry of folder read, nothing done with it: the least any picker
// takes. Read in a process forked for it, as the launcher reads the folder
// in a process of its own that has not read it before (its buffer's pages
// are new to it).
static double process_cpu_ms()
{
    struct timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

static BareRead bare_readdir(const std::string& folder)
{
    BareRead result = {-1, -1};
    int report[2];
    if (pipe(report) != 0)
        return result;
    pid_t child = fork();
    if (child == 0) {
        close(report[0]);
        Clock::time_point start = Clock::now();
        double cpu_start = process_cpu_ms();
        BareRead bare = {-1, -1};
        if (DIR* directory = opendir(folder.c_str())) {
            while (readdir(directory) != nullptr) {
            }
            closedir(directory);
            bare = {ms_between(start, Clock::now()), process_cpu_ms() - cpu_start};
        }
        _exit(write(report[1], &bare, sizeof bare) == sizeof bare ? 0 : 1);
    }
    close(report[1]);
    if (child < 0 || read(report[0], &result, sizeof result) != sizeof result)
        result = {-1, -1};
    close(report[0]);
    if (child > 0)
        waitpid(child, nullptr, 0);
    return result;
}

// PLAY SCENARIO in a folder of files files under base. The picker shows
// the first 33 scenario names (every tenth file), the last of them file 320.
// The launcher's processor time is that of its whole process, from just
// before the Enter to the end of the screen.
static PickerFigures measure_picker(const Program& p, const std::string& base, int files, Figures& f)
{
    PickerFigures picker;
    picker.files = files;
    std::string folder = make_generated_folder(base, "launcher_bench");
    if (folder.empty() || !add_generated_files(folder, 0, files)) {
        fail(f, "could not make the picker's folder under " + base);
        return picker;
    }
    picker.kind = file_system_kind(folder);
    char last_name[16];
    generated_file_name(320, last_name);
    // The bare read goes first in every other run: whichever reads the
    // folder second finds more of it in the processor's caches.
    for (int run = 0; run < PICKER_RUNS; ++run) {
        auto read_bare = [&] {
            BareRead bare = bare_readdir(folder);
            picker.readdir_ms.push_back(bare.ms);
            picker.readdir_cpu_ms.push_back(bare.cpu_ms);
        };
        if (run % 2 == 1)
            read_bare();
        Session s;
        Figures ignored;
        if (!start_and_show(s, p, folder, ignored)) {
            fail(f, "picker folder: " + ignored.failure);
            end_session(s);
            break;
        }
        move_bar(s, true);
        double cpu_before = cpu_ms(s.pid);
        Clock::time_point typed = type_bytes(s, "\r");
        Burst burst = read_burst(s, last_name);
        double cpu = cpu_ms(s.pid) - cpu_before;
        end_session(s);
        if (!burst.complete) {
            fail(f, "the picker's names never showed");
            break;
        }
        picker.enter_ms.push_back(ms_between(typed, burst.last));
        picker.enter_cpu_ms.push_back(cpu);
        if (run % 2 == 0)
            read_bare();
    }
    remove_generated_folder(folder, files);
    return picker;
}

// ---------------------------------------------------------------- the long PATH

struct PathFigures {
    std::vector<double> long_ms;   // PATH of PATH_ENTRIES times one folder, then the game's
    std::vector<double> short_ms;  // that folder once, then the game's
};

// Enter on CONTINUE SAVED GAME to the output holding the game's first line
// (STARTED WITH and its arguments), in a package folder without the game,
// found through PATH.
static double time_game_start(const Program& p, const std::string& package, const std::string& path, Figures& f)
{
    Session s;
    Figures ignored;
    double ms = -1;
    if (start_and_show(s, p, package, ignored, {"PATH=" + path})) {
        move_bar(s, true);
        move_bar(s, true);
        Clock::time_point typed = type_bytes(s, "\r");
        Burst burst = read_burst(s, "STARTED WITH", 60000);
        if (burst.complete)
            ms = ms_between(typed, burst.marked);
        else
            fail(f, "the game never started through PATH");
    } else {
        fail(f, "long PATH: " + ignored.failure);
    }
    end_session(s);
    return ms;
}

static PathFigures measure_path(const Program& p, const std::string& base, Figures& f)
{
    PathFigures figures;
    std::string root = make_generated_folder(base, "launcher_bench_path");
    if (root.empty())
        return figures;
    namespace fs = std::filesystem;
    std::string listed = root + "/listed";  // the folder the PATH repeats
    std::string games = root + "/games";    // where the game is
    std::string package = root + "/package";
    std::error_code error;
    fs::create_directory(listed, error);
    fs::create_directory(games, error);
    fs::create_directory(package, error);
    add_generated_files(listed, 0, PATH_FOLDER_FILES);
    fs::copy_file(std::string(DEMO_DIR) + "/varn.exe", games + "/varn.exe", error);
    for (const auto& entry : fs::directory_iterator(DEMO_DIR)) {
        if (entry.path().extension() != ".exe")
            fs::copy_file(entry.path(), package + "/" + entry.path().filename().string(), error);
    }
    // Listed by a relative name, as the whole PATH must stay within what
    // one environment string may hold (128 KiB).
    std::string long_path;
    for (int i = 0; i < PATH_ENTRIES; ++i)
        long_path += "../listed:";
    for (int run = 0; run < PATH_RUNS; ++run) {
        figures.long_ms.push_back(time_game_start(p, package, long_path + games, f));
        figures.short_ms.push_back(time_game_start(p, package, "../listed:" + games, f));
    }
    remove_generated_folder(listed, PATH_FOLDER_FILES);
    fs::remove_all(root, error);
    return figures;
}

// ---------------------------------------------------------------- the table

struct Row {
    std::string figure;
    double value[PROGRAMS];  // -1: not taken
    double floor;            // -1: none
    int decimals;
    std::string target;      // empty: none
    double limit;            // the target is met at or below this
};

// A row whose target is the best peer's figure.
static Row against_peers(const std::string& figure, const double value[PROGRAMS], double floor, int decimals)
{
    Row row{figure, {value[LAUNCHER], value[DIALOG], value[WHIPTAIL]}, floor, decimals, "<= best peer", -1};
    double best = -1;
    for (int i = DIALOG; i < PROGRAMS; ++i) {
        if (value[i] >= 0 && (best < 0 || value[i] < best))
            best = value[i];
    }
    row.limit = best;
    return row;
}

static Row launcher_only(const std::string& figure, double value, double floor, int decimals,
                         const std::string& target, double limit)
{
    return {figure, {value, -1, -1}, floor, decimals, target, limit};
}

static std::vector<std::string> cells(const Row& row)
{
    double best = -1;
    for (int i = DIALOG; i < PROGRAMS; ++i) {
        if (row.value[i] >= 0 && (best < 0 || row.value[i] < best))
            best = row.value[i];
    }
    const double launcher = row.value[LAUNCHER];
    std::string met;
    if (!row.target.empty())
        met = launcher < 0 || row.limit < 0 ? "-" : launcher <= row.limit ? "yes" : "NO";
    return {row.figure,
            number(launcher, row.decimals),
            number(row.value[DIALOG], row.decimals),
            number(row.value[WHIPTAIL], row.decimals),
            number(row.floor, row.decimals),
            ratio(launcher, best),
            ratio(launcher, row.floor),
            row.target,
            met};
}

static std::string with_count(const char* format, size_t count)
{
    char text[96];
    std::snprintf(text, sizeof text, format, static_cast<int>(count));
    return text;
}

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
    double load = -1;
    std::ifstream("/proc/loadavg") >> load;
    std::printf("machine: %ld processors, %s, %s, %s, load average %.2f\n", sysconf(_SC_NPROCESSORS_ONLN),
                model.c_str(), kernel.c_str(), date, load);
}

// Whether the part is run: every part, unless --only named one.
static bool runs(const std::string& only, const char* part)
{
    return only.empty() || only == part;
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

    Program programs[PROGRAMS] = {program(LAUNCHER), program(DIALOG), program(WHIPTAIL)};
    Figures figures[PROGRAMS];
    Floors floors;
    print_machine();
    std::printf("terminal 80 x 25, TERM=xterm-256color, LANG=C.UTF-8, quiet window %d ms\n", QUIET_MS);
    std::printf("launcher: %s in %s\n", LAUNCHER_PATH, DEMO_DIR);
    std::fflush(stdout);

    // The starts take turns, so that all meet the same state of the machine.
    for (int run = 0; run < START_RUNS && runs(only, "starts"); ++run) {
        for (int i = 0; i < PROGRAMS; ++i)
            measure_start(programs[i], figures[i]);
        measure_bare_start(floors);
    }
    for (int i = 0; i < PROGRAMS && runs(only, "starts"); ++i) {
        if (figures[i].first_screen_bytes >= 0)
            measure_first_writes(programs[i], figures[i]);
    }
    if (runs(only, "main")) {
        measure_echo(floors);
        for (int i = 0; i < PROGRAMS; ++i)
            measure_main(programs[i], figures[i], dump);
    }
    std::vector<PickerFigures> pickers;
    if (runs(only, "picker")) {
        for (int files : PICKER_SIZES) {
            for (const std::string& base : {std::string("/dev/shm"), temporary_base()}) {
                std::fprintf(stderr, "picker: %d files under %s\n", files, base.c_str());
                pickers.push_back(measure_picker(programs[LAUNCHER], base, files, figures[LAUNCHER]));
            }
        }
    }
    PathFigures path;
    if (runs(only, "path")) {
        std::fprintf(stderr, "PATH of %d entries\n", PATH_ENTRIES);
        path = measure_path(programs[LAUNCHER], "/dev/shm", figures[LAUNCHER]);
    }
    for (int i = 0; i < PROGRAMS; ++i) {
        if (!figures[i].failure.empty())
            std::printf("%s: FAILED: %s\n", programs[i].name, figures[i].failure.c_str());
    }

    // Each figure for the three programs, in the order of the table.
    enum { FIRST_MS, FIRST_BYTES, DRAWING_WRITE, MOVE_BYTES, KEY_MEDIAN, KEY_WORST, CALLS, ESC, IDLE_CPU, IDLE_WAKEUPS, PEAK, FIGURES };
    double by[FIGURES][PROGRAMS];
    for (int i = 0; i < PROGRAMS; ++i) {
        const Figures& f = figures[i];
        by[FIRST_MS][i] = median(f.first_screen_ms);
        by[FIRST_BYTES][i] = f.first_screen_bytes;
        by[DRAWING_WRITE][i] = f.drawing_write_bytes;
        by[MOVE_BYTES][i] = mean(f.move_bytes);
        by[KEY_MEDIAN][i] = median(f.key_ms);
        by[KEY_WORST][i] = worst(f.key_ms);
        by[CALLS][i] = f.syscalls_per_move;
        by[ESC][i] = median(f.esc_exit_ms);
        by[IDLE_CPU][i] = f.idle_cpu_ms;
        by[IDLE_WAKEUPS][i] = f.idle_wakeups;
        by[PEAK][i] = f.peak_kib;
    }
    const Figures& l = figures[LAUNCHER];
    std::vector<Row> rows;
    rows.push_back(against_peers(with_count("first complete screen, ms (median of %d)", l.first_screen_ms.size()),
                                 by[FIRST_MS], median(floors.start_ms), 2));
    // The floors of these three are wire_bench's, counted per terminal type.
    rows.push_back(against_peers("bytes of the first screen, all output", by[FIRST_BYTES], -1, 0));
    rows.push_back(against_peers("bytes of the first screen, the write drawing it", by[DRAWING_WRITE], -1, 0));
    rows.push_back(
        against_peers(with_count("bytes per bar move (mean of %d)", l.move_bytes.size()), by[MOVE_BYTES], -1, 1));
    rows.push_back(against_peers(with_count("key to screen, ms (median of %d)", l.key_ms.size()), by[KEY_MEDIAN],
                                 median(floors.echo_ms), 3));
    rows.push_back(against_peers(with_count("key to screen, ms (worst of %d)", l.key_ms.size()), by[KEY_WORST],
                                 worst(floors.echo_ms), 3));
    Row calls = against_peers(with_count("system calls per bar move (%d traced)", TRACED_MOVES), by[CALLS],
                              SYSCALLS_PER_MOVE_FLOOR, 2);
    calls.target = "<= 5";
    calls.limit = 5;
    rows.push_back(calls);
    Row esc = against_peers(with_count("Esc on QUIT to exit, ms (median of %d)", l.esc_exit_ms.size()), by[ESC],
                            ESC_DELAY_MS, 2);
    esc.target = "< 50";
    esc.limit = 50;
    rows.push_back(esc);
    rows.push_back(against_peers(with_count("processor time while idle %d s, ms", IDLE_SECONDS), by[IDLE_CPU], 0, 3));
    Row idle = against_peers(with_count("wake-ups while idle %d s", IDLE_SECONDS), by[IDLE_WAKEUPS], 0, 0);
    idle.target = "none";
    idle.limit = 0;
    rows.push_back(idle);
    rows.push_back(against_peers("peak resident memory, KiB (VmHWM)", by[PEAK], -1, 0));
    for (const PickerFigures& picker : pickers) {
        std::string name = "picker, " + number(picker.files, 0) + " files (" + picker.kind + "), Enter to names, ";
        double bare = warm_median(picker.readdir_ms);
        rows.push_back(launcher_only(name + "ms", warm_median(picker.enter_ms), bare, 2, "<= 1.15 × floor",
                                     bare < 0 ? -1 : 1.15 * bare));
        double bare_cpu = warm_median(picker.readdir_cpu_ms);
        rows.push_back(launcher_only(name + "CPU ms", warm_median(picker.enter_cpu_ms), bare_cpu, 2,
                                     "<= 1.15 × floor", bare_cpu < 0 ? -1 : 1.15 * bare_cpu));
    }
    if (!path.long_ms.empty()) {
        double short_ms = median(path.short_ms);
        rows.push_back(launcher_only("PATH of 10,000 entries, Enter to the game, ms", median(path.long_ms),
                                     short_ms, 2, "", -1));
    }

    std::printf("\n");
    std::vector<std::vector<std::string>> table;
    for (const Row& row : rows)
        table.push_back(cells(row));
    print_table({"figure", "launcher", "dialog", "whiptail", "floor", "÷ best peer", "÷ floor", "target", "met?"},
                table);
    std::printf("\nwrites up to the first complete screen:\n");
    for (int i = 0; i < PROGRAMS; ++i)
        std::printf("  %-8s %s\n", programs[i].name, figures[i].first_writes.empty() ? "-" : figures[i].first_writes.c_str());
    std::printf("\nsystem calls per bar move:\n");
    for (int i = 0; i < PROGRAMS; ++i)
        std::printf("  %-8s %s\n", programs[i].name, figures[i].syscalls_seen.empty() ? "-" : figures[i].syscalls_seen.c_str());
    bool failed = false;
    for (const Figures& f : figures)
        failed = failed || !f.failure.empty();
    return failed ? 1 : 0;
}
