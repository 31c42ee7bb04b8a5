// The bytes on the wire: what the launcher sends a terminal, beside what
// dialog and whiptail send for the same menu in the same run, and beside
// the least any program could send for the launcher's cells on that
// terminal.
//
//   wire_bench
//   WIRE_SHOW=TERM wire_bench   also prints each floor's bytes for TERM in UTF-8
//
// The floors come from a search of their own over each terminal type's
// terminfo description and the cells alone (wire_floor.cpp), and each
// floor's bytes are replayed in an emulator of the type's strings, which
// must then show the cells. The cells are those of the launcher's own menu
// and picker run on a device that only keeps the screens it presents
// (screen_recorder.cpp), in a child process: the title screen with the bar
// on each entry in turn, down to QUIT and back, then the picker's screen
// and its bar two names down and back.
//
// The three programs are then measured in a pseudo-terminal of 80 x 25 as
// launcher_bench does: all output up to the first complete screen for each
// terminal type of the table in both locales; on each type in UTF-8 (and
// vt100 in the C locale) every bar move down to QUIT and back, and for the
// launcher the picker's screen and its moves; and the first screen of vt100
// in the C locale through a relay that passes 960 bytes a second, as a
// 9600-baud line does.
#include "bench/figures.h"
#include "bench/launcher_paths.h"
#include "bench/pty_session.h"
#include "bench/screen_recorder.h"
#include "bench/wire_floor.h"

#include "launcher/launcher.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Last: its capability macros would shadow ordinary names.
#include <term.h>

using namespace varn;

constexpr double RELAY_BYTES_PER_SECOND = 960;
constexpr const char* SCREEN_MARKER = "authors of this package";
constexpr double TARGET = 1.05;  // every figure within this of its floor

// ---------------------------------------------------------------- the screens

// Runs the launcher on the recording device in a child in the demo folder
// (so that the picker lists what the measured launcher lists); the child
// sends the screens back whole.
static bool record_screens()
{
    int ends[2];
    if (pipe(ends) != 0)
        return false;
    pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        record_fd = ends[1];
        if (chdir(DEMO_DIR) == 0)
            run_launcher();
        _exit(1);
    }
    close(ends[1]);
    char* bytes = reinterpret_cast<char*>(&recorded);
    size_t done = 0;
    while (child > 0 && done < sizeof recorded) {
        ssize_t got = read(ends[0], bytes + done, sizeof recorded - done);
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    close(ends[0]);
    int status = 0;
    if (child > 0)
        waitpid(child, &status, 0);
    return done == sizeof recorded;
}

// With WIRE_SHOW=TERM, the bytes of each update on that type in UTF-8,
// escapes and controls spelt out.
static void show_bytes(const Kind& kind, const char* whose, int update, const std::string& bytes)
{
    const char* shown_term = std::getenv("WIRE_SHOW");
    if (shown_term == nullptr || std::string(kind.term) != shown_term || !kind.utf8)
        return;
    std::string shown;
    for (char c : bytes) {
        if (c == 27)
            shown += "\\E";
        else if (c == '\n')
            shown += "\\n";
        else if (c == '\r')
            shown += "\\r";
        else if (c == '\b')
            shown += "\\b";
        else
            shown += c;
    }
    std::fprintf(stderr, "%s %d: %s\n", whose, update, shown.c_str());
}

// What a program sent for each update of the record, as measured.
struct Measured {
    double bytes[RECORDED_SCREENS];   // -1: not measured
    std::string sent[RECORDED_SCREENS];
};

// The floors of every screen of the record in turn, each replayed. Each
// update's floor starts from the state the launcher's own bytes left the
// terminal in (replayed beside it, and checked against the same cells),
// where they were measured; else from the state the floor before left.
// False (and why, on stderr) when a replay does not show the cells.
static bool count_floors(const Kind& kind, const Measured& launcher, int floors[RECORDED_SCREENS])
{
    VTerm* launcher_vt = replay_open(kind);
    Wire wire{};
    bool right = true;
    // What took the emulator to the state the floor starts from.
    std::string before;
    for (int i = 0; i < RECORDED_SCREENS; ++i) {
        std::string bytes =
            i == 0 ? floor_first_screen(kind, recorded.cells[0], recorded.cursor_row[0], recorded.cursor_column[0], wire)
                   : floor_update(kind, recorded.cells[i - 1], recorded.cells[i], recorded.cursor_row[i],
                                  recorded.cursor_column[i], wire);
        floors[i] = static_cast<int>(bytes.size());
        show_bytes(kind, "floor", i, bytes);
        VTerm* vt = replay_open(kind);
        replay_check(vt, kind, before, recorded.cells[0]);
        std::string wrong = replay_check(vt, kind, bytes, recorded.cells[i]);
        replay_close(vt);
        if (!wrong.empty()) {
            std::fprintf(stderr, "wire_bench: %s%s, screen %d: the floor's bytes replayed differ at %s\n", kind.term,
                         kind.utf8 ? "" : " (C locale)", i, wrong.c_str());
            right = false;
        }
        if (launcher.bytes[i] < 0) {
            before += bytes;
            continue;
        }
        wrong = replay_check(launcher_vt, kind, launcher.sent[i], recorded.cells[i]);
        if (!wrong.empty()) {
            std::fprintf(stderr, "wire_bench: %s%s, screen %d: the launcher's bytes replayed differ at %s\n",
                         kind.term, kind.utf8 ? "" : " (C locale)", i, wrong.c_str());
            right = false;
        }
        before += launcher.sent[i];
        bool line_set = wire.line_set;
        replay_state(launcher_vt, wire);
        wire.line_set = line_set;
    }
    replay_close(launcher_vt);
    return right;
}

// ---------------------------------------------------------------- measurements

static std::vector<std::string> environment_of(const Kind& kind)
{
    std::vector<std::string> environment = {std::string("TERM=") + kind.term};
    if (!kind.utf8)
        environment.push_back("LC_ALL=C");
    return environment;
}

enum { LAUNCHER, DIALOG, WHIPTAIL, PROGRAMS };

// Each update of the record as the program sent it: the first screen, the
// 8 moves; for the launcher also the move to PLAY SCENARIO, the picker's
// screen and its 4 moves.
static Measured measure(int program, const Kind& kind, bool moves)
{
    Measured m;
    for (double& b : m.bytes)
        b = -1;
    Session s;
    std::vector<std::string> argv = program == LAUNCHER ? std::vector<std::string>{LAUNCHER_PATH}
                                                        : peer_argv(program == DIALOG);
    if (start_session(s, argv, DEMO_DIR, environment_of(kind))) {
        Burst first = read_burst(s, program == LAUNCHER ? SCREEN_MARKER : PEER_SCREEN_MARKER);
        if (first.complete)
            m.bytes[0] = static_cast<double>(first.bytes);
        m.sent[0] = s.output;
        if (program == LAUNCHER)
            show_bytes(kind, "launcher", 0, m.sent[0]);
        size_t seen = s.output.size();
        int updates = program == LAUNCHER ? RECORDED_SCREENS : MENU_SCREENS;
        for (int i = 1; i < updates && moves && first.complete; ++i) {
            bool down = i <= 4 || i == 9 || i == 11 || i == 12;
            type_bytes(s, i == PICKER_SCREEN ? "\r" : arrow(s, down));
            Burst burst = read_burst(s, "");
            m.bytes[i] = burst.complete ? static_cast<double>(burst.bytes) : -1;
            m.sent[i] = s.output.substr(seen);
            if (program == LAUNCHER)
                show_bytes(kind, "launcher", i, m.sent[i]);
            seen = s.output.size();
        }
    }
    end_session(s);
    return m;
}

// The first screen through a relay that passes bytes_per_second: the output
// is read from the terminal no faster than the line carries it (the program
// waits in its write meanwhile, as on a slow line). Milliseconds from the
// start to the last byte of the first complete screen.
static double relayed_first_screen_ms(const Kind& kind, double bytes_per_second)
{
    Session s;
    double result = -1;
    if (start_session(s, {LAUNCHER_PATH}, DEMO_DIR, environment_of(kind))) {
        std::string seen;
        Clock::time_point line_free = Clock::now();
        Clock::time_point last = s.started;
        bool marked = false;
        for (;;) {
            struct pollfd in = {s.master, POLLIN, 0};
            if (poll(&in, 1, marked ? QUIET_MS : LIMIT_MS) <= 0)
                break;
            char byte;
            if (read(s.master, &byte, 1) != 1)
                break;
            // One byte a slot of the line: it passes once the line is free.
            Clock::time_point now = Clock::now();
            if (line_free < now)
                line_free = now;
            line_free += std::chrono::nanoseconds(static_cast<long>(1e9 / bytes_per_second));
            while (Clock::now() < line_free)
                usleep(200);
            last = line_free;
            seen += byte;
            // The terminal answers a request for the cursor's position once
            // it has come down the line (narrow line glyphs, at row 2).
            if (seen.size() >= 4 && seen.compare(seen.size() - 4, 4, "\x1b[6n") == 0 &&
                write(s.master, "\x1b[2;2R", 6) < 0)
                break;
            // And the device attributes query of the mouse's round trip.
            if (seen.size() >= 3 && seen.compare(seen.size() - 3, 3, "\x1b[c") == 0 &&
                write(s.master, "\x1b[?62;22c", 10) < 0)
                break;
            marked = marked || seen.find(SCREEN_MARKER) != std::string::npos;
        }
        if (marked)
            result = ms_between(s.started, last);
    }
    end_session(s);
    return result;
}

// Twenty keys through a slow reader, with or without a SIGWINCH of the same
// size every 0.1 s meanwhile: over PLAY SCENARIO, Enter and Esc in turn, a
// key every 0.25 s (the file picker opened, a scenario started from it, the
// scenario's program ended by a key, the menu repainted whole, and again);
// the launcher's output read at bytes_per_second. The bytes written after
// the first screen, read until nothing more came for half a second after
// the last key.
constexpr double SLOW_READER_BYTES_PER_SECOND = 9600;
constexpr int STORM_KEYS = 20;
constexpr int STORM_KEY_MS = 250;
constexpr int STORM_SIGNAL_MS = 100;

static double updates_bytes(const Kind& kind, bool resizes, double bytes_per_second)
{
    Session s;
    double result = -1;
    if (start_session(s, {LAUNCHER_PATH}, DEMO_DIR, environment_of(kind)) && read_burst(s, SCREEN_MARKER).complete) {
        type_bytes(s, arrow(s, true));
        read_burst(s, "");
        // The line's bytes of a slot, read once a slot.
        constexpr int SLOT_MS = 10;
        const size_t slot_bytes = static_cast<size_t>(bytes_per_second * SLOT_MS / 1000);
        size_t bytes = 0;
        int typed = 0;
        Clock::time_point next_key = Clock::now();
        Clock::time_point next_signal = next_key;
        Clock::time_point last_byte = next_key;
        for (;;) {
            Clock::time_point now = Clock::now();
            if (typed < STORM_KEYS && now >= next_key) {
                type_bytes(s, typed % 2 == 0 ? "\r" : "\x1b");
                ++typed;
                next_key += std::chrono::milliseconds(STORM_KEY_MS);
            }
            if (resizes && typed < STORM_KEYS && now >= next_signal) {
                kill(s.pid, SIGWINCH);
                next_signal += std::chrono::milliseconds(STORM_SIGNAL_MS);
            }
            if (typed == STORM_KEYS && ms_between(last_byte, now) > 500)
                break;
            struct pollfd in = {s.master, POLLIN, 0};
            if (poll(&in, 1, SLOT_MS) > 0) {
                char chunk[4096];
                ssize_t got = read(s.master, chunk, std::min(sizeof chunk, slot_bytes));
                if (got <= 0)
                    break;
                bytes += static_cast<size_t>(got);
                last_byte = Clock::now();
                usleep(SLOT_MS * 1000);
            }
        }
        result = static_cast<double>(bytes);
    }
    end_session(s);
    return result;
}

// ---------------------------------------------------------------- the table

struct Line {
    std::string figure;
    double measured[PROGRAMS];
    double floor;
    int decimals;
};

static std::vector<std::string> cells_of(const Line& line)
{
    double best_peer = -1;
    for (int p = DIALOG; p < PROGRAMS; ++p) {
        if (line.measured[p] >= 0 && (best_peer < 0 || line.measured[p] < best_peer))
            best_peer = line.measured[p];
    }
    double launcher = line.measured[LAUNCHER];
    bool met = launcher >= 0 && launcher <= TARGET * line.floor + 1e-9;
    std::vector<std::string> cells = {line.figure};
    for (double value : line.measured)
        cells.push_back(value < 0 ? "-" : number(value, line.decimals));
    cells.push_back(number(line.floor, line.decimals));
    cells.push_back(ratio(launcher, line.floor));
    cells.push_back(best_peer < 0 ? "-" : ratio(launcher, best_peer));
    cells.push_back(launcher < 0 ? "" : met ? "yes" : "NO");
    return cells;
}

// What update i of the record is, for the table.
static std::string update_name(int i)
{
    static const char* const NAMES[RECORDED_SCREENS] = {
        "first screen",        "bar move 1 → 2",    "bar move 2 → 3",    "bar move 3 → 4",    "bar move 4 → 5",
        "bar move 5 → 4",      "bar move 4 → 3",    "bar move 3 → 2",    "bar move 2 → 1",    "bar move 1 → 2 again",
        "picker's screen",     "picker move 1 → 2", "picker move 2 → 3", "picker move 3 → 2", "picker move 2 → 1"};
    return NAMES[i];
}

int main()
{
    std::signal(SIGPIPE, SIG_IGN);
    if (!record_screens() || recorded.count != RECORDED_SCREENS) {
        std::fprintf(stderr, "wire_bench: the launcher presented %d screens, not %d\n", recorded.count,
                     RECORDED_SCREENS);
        return 1;
    }
    // Each type in UTF-8 and in the C locale (screen-256color in UTF-8 only).
    Kind table[15] = {};
    const char* terms[] = {"xterm-256color", "xterm", "screen", "linux", "vt100", "vt220", "rxvt", "screen-256color"};
    for (int i = 0; i < 15; ++i) {
        table[i].term = terms[i / 2];
        table[i].utf8 = i % 2 == 0;
    }
    std::vector<Line> table_lines;
    double relay_floor_bytes = -1;
    Kind relay_kind{};
    bool replays_right = true;
    for (Kind& kind : table) {
        if (!set_up_kind(kind)) {
            std::fprintf(stderr, "wire_bench: no description of %s\n", kind.term);
            continue;
        }
        bool moves = kind.utf8 || std::string(kind.term) == "vt100";
        Measured m[PROGRAMS];
        for (int p = 0; p < PROGRAMS; ++p)
            m[p] = measure(p, kind, moves);
        int floors[RECORDED_SCREENS];
        replays_right = count_floors(kind, m[LAUNCHER], floors) && replays_right;
        del_curterm(cur_term);
        std::string name = std::string(kind.term) + (kind.utf8 ? "" : ", C locale");
        for (int i = 0; i < RECORDED_SCREENS; ++i) {
            // The move back to PLAY SCENARIO only leads to the picker.
            if ((i > 0 && !moves) || i == PICKER_SCREEN - 1)
                continue;
            Line line{name + ", " + update_name(i), {}, static_cast<double>(floors[i]), i == 0 ? 0 : 1};
            for (int p = 0; p < PROGRAMS; ++p)
                line.measured[p] = m[p].bytes[i];
            table_lines.push_back(line);
        }
        if (!kind.utf8 && std::string(kind.term) == "vt100") {
            relay_floor_bytes = floors[0];
            relay_kind = kind;
        }
    }
    std::printf("terminal 80 x 25; bytes; the floor found by a search over each type's own strings and the cells,\n"
                "each replayed in an emulator; the target: the launcher within %.2f × the floor\n\n",
                TARGET);
    std::vector<std::vector<std::string>> rows;
    for (const Line& line : table_lines)
        rows.push_back(cells_of(line));
    print_table({"update, bytes", "launcher", "dialog", "whiptail", "floor", "÷ floor", "÷ best peer", "met?"}, rows);
    {
        // The first of the table, xterm-256color in UTF-8: the same run with
        // and without a same-size SIGWINCH every 0.1 s.
        double quiet = updates_bytes(table[0], false, SLOW_READER_BYTES_PER_SECOND);
        double stormy = updates_bytes(table[0], true, SLOW_READER_BYTES_PER_SECOND);
        std::printf("\n20 keys at 9,600 B/s, xterm-256color: %s bytes with a same-size SIGWINCH every 0.1 s, %s "
                    "without (%s ×; target <= 1.20 ×: %s)\n",
                    number(stormy, 0).c_str(), number(quiet, 0).c_str(), number(stormy / quiet, 2).c_str(),
                    stormy <= 1.2 * quiet ? "met" : "NOT met");
    }
    if (relay_floor_bytes > 0) {
        double ms = relayed_first_screen_ms(relay_kind, RELAY_BYTES_PER_SECOND);
        std::string seconds = number(ms < 0 ? -1 : ms / 1000, 2);
        std::string floor_seconds = number(relay_floor_bytes / RELAY_BYTES_PER_SECOND, 2);
        std::printf("\nfirst screen at 960 B/s, vt100, C locale: %s s (the floor's bytes take %s s; target <= 1.0 s: %s)\n",
                    seconds.c_str(), floor_seconds.c_str(), ms < 0 ? "-" : ms <= 1000 ? "met" : "NOT met");
    }
    return replays_right ? 0 : 1;
}
