// The bytes on the wire: what the launcher sends a terminal, beside the
// least any program could send for the same cells on that terminal.
//
//   wire_bench
//
// The floors are counted here, from the cells: the launcher's own menu is
// run on a device that only keeps the screens it presents (the title screen
// with the bar on each entry in turn), and for each terminal type of the
// table the least bytes are counted from its terminfo description: the
// glyph bytes of the changed cells (a run of blanks as an erase where that
// is shorter and paints right), the shortest cursor move to each run of
// them and to where the cursor ends, the shortest SGR at each change of
// attributes in screen order (the attributes a cell needs taken as already
// set where they could be), each switch of the line-drawing set (a blank
// written always in the normal set), and for the first screen the strings
// that take the terminal (alternate screen, invisible cursor, line-drawing
// set enabled, one clear, the question of the glyphs' width).
//
// The launcher is then measured in a pseudo-terminal of 80 x 25 as
// launcher_bench does: all output up to the first complete screen for each
// terminal type of the table in both locales, the bar moved down to QUIT
// and back on five of them (each pair of neighbouring entries, both ways),
// and the first screen of vt100 in the C locale through a relay that passes
// 960 bytes a second, as a 9600-baud line does.
#include "bench/figures.h"
#include "bench/launcher_paths.h"
#include "bench/pty_session.h"
#include "bench/screen_recorder.h"

#include <varn/console/colours.h>
#include <varn/console/cp437.h>
#include "launcher/launcher.h"

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

// Last: its capability macros would shadow ordinary names.
#include <term.h>

using namespace varn;


constexpr double RELAY_BYTES_PER_SECOND = 960;
constexpr const char* SCREEN_MARKER = "authors of this package";

// ---------------------------------------------------------------- the terminal's strings

constexpr int IMPOSSIBLE = INT_MAX / 8;

// The bytes a terminfo string puts on the line, padding aside.
static int length_of(const char* value)
{
    if (value == nullptr || value == reinterpret_cast<char*>(-1))
        return IMPOSSIBLE;
    int length = 0;
    for (const char* c = value; *c != 0; ++c) {
        if (c[0] == '$' && c[1] == '<' && std::strchr(c, '>') != nullptr) {
            c = std::strchr(c, '>');
            continue;
        }
        ++length;
    }
    return length;
}

static const char* string_of(const char* name)
{
    char* value = tigetstr(name);
    return value == reinterpret_cast<char*>(-1) ? nullptr : value;
}

static int length_with(const char* name, int p1)
{
    const char* value = string_of(name);
    return value == nullptr ? IMPOSSIBLE : length_of(tiparm(value, p1));
}

static int length_with(const char* name, int p1, int p2)
{
    const char* value = string_of(name);
    return value == nullptr ? IMPOSSIBLE : length_of(tiparm(value, p1, p2));
}

static int times(int count, const char* name)
{
    int one = length_of(string_of(name));
    return one >= IMPOSSIBLE || count > 64 ? IMPOSSIBLE : count * one;
}

// ---------------------------------------------------------------- looks

// A cell as the terminal shows it.
struct Look {
    int foreground, background;  // ANSI numbers, -1 the terminal's own
    bool bold, blink, reverse;
    bool blank;                  // shows only its background
    bool line_set;               // a character of the line-drawing set
    int glyph_bytes;
};

struct Kind {
    const char* term;
    bool utf8;
    int colours;
    bool erase_paints;  // bce
    bool has_acs_block, has_acs_shade;
};

static Look look_of(const Kind& kind, const unsigned char* cell)
{
    CellColours colours = cell_colours(cell[1], kind.colours);
    Look look{colours.foreground, colours.background, colours.bold, colours.blink, colours.reverse, false, false, 1};
    if (kind.colours == 0)
        look.foreground = look.background = -1;
    unsigned char character = colours.invisible ? ' ' : cell[0];
    char16_t glyph = CP437_GLYPHS[character];
    look.blank = glyph == ' ' && !look.reverse;
    if (kind.utf8) {
        char bytes[4];
        look.glyph_bytes = utf8_encode(glyph, bytes);
    } else {
        look.line_set = (glyph >= 0x2500 && glyph <= 0x256C) || (glyph == 0x2588 && kind.has_acs_block) ||
                        (glyph >= 0x2591 && glyph <= 0x2593 && kind.has_acs_shade);
    }
    return look;
}

static bool same_look(const Look& a, const Look& b)
{
    if (a.blank || b.blank)
        return a.blank && b.blank && a.background == b.background;
    return a.foreground == b.foreground && a.background == b.background && a.bold == b.bold && a.blink == b.blink &&
           a.reverse == b.reverse && a.line_set == b.line_set;
}

// The shortest SGR from one look's attributes to another's, in plain ANSI
// parameters (what every terminal of the table takes): only what changed,
// from a reset when anything goes off. A blank needs only its background.
static int sgr_bytes(const Look& from, const Look& to)
{
    bool off = (from.bold && !to.bold && !to.blank) || (from.blink && !to.blink && !to.blank) ||
               (from.reverse && !to.reverse);
    int parameters = 0, digits = 0;
    auto add = [&](int length) {
        ++parameters;
        digits += length;
    };
    if (off)
        add(1);
    if (!to.blank) {
        if (to.bold && (off || !from.bold))
            add(1);
        if (to.blink && (off || !from.blink))
            add(1);
        if (to.foreground != from.foreground || (off && to.foreground >= 0))
            add(2);
    }
    if (to.reverse && (off || !from.reverse))
        add(1);
    if (to.background != from.background || (off && to.background >= 0))
        add(2);
    return parameters == 0 ? 0 : 3 + digits + parameters - 1;
}

// ---------------------------------------------------------------- moves

// The shortest cursor move the terminal has from (row, column) to (to_row,
// to_column); column -1 is unknown. Writing the cells between again counts
// as one byte each (a lower bound).
static int move_bytes(int row, int column, int to_row, int to_column)
{
    if (row == to_row && column == to_column)
        return 0;
    int best = length_with("cup", to_row, to_column);
    if (to_row == 0 && to_column == 0)
        best = std::min(best, length_of(string_of("home")));
    int steps = to_row - row;
    int vertical = 0;
    if (steps > 0)
        vertical = std::min({times(steps, "cud1"), length_with("cud", steps), length_with("vpa", to_row)});
    else if (steps < 0)
        vertical = std::min({times(-steps, "cuu1"), length_with("cuu", -steps), length_with("vpa", to_row)});
    int horizontal = length_with("hpa", to_column);
    int from_start = to_column == 0 ? 0 : std::min({length_with("cuf", to_column), times(to_column, "cuf1"), to_column});
    horizontal = std::min(horizontal, length_of(string_of("cr")) + from_start);
    if (column >= 0 && to_column > column)
        horizontal = std::min({horizontal, length_with("cuf", to_column - column), times(to_column - column, "cuf1"),
                               to_column - column});
    if (column >= 0 && to_column < column)
        horizontal = std::min({horizontal, length_with("cub", column - to_column), times(column - to_column, "cub1")});
    if (column == to_column)
        horizontal = 0;
    return std::min(best, vertical + horizontal);
}

// ---------------------------------------------------------------- floors

// The least bytes that turn screen from (null: a terminal just cleared in
// the screen's blank, or in its own where it cannot paint) into screen to,
// the cursor left at (cursor_column, cursor_row).
// The terminal's attributes and character set as the last update left
// them: those of the last cell it wrote, whatever program wrote it in screen
// order.
struct PenState {
    bool known;
    Look pen;
    bool line_set;
};

static int floor_bytes(const Kind& kind, const unsigned char* from, const unsigned char* to, int cursor_column,
                       int cursor_row, int start_row, int start_column, PenState& state)
{
    static const unsigned char BLANK[2] = {' ', 0x07};
    Look cleared = look_of(kind, BLANK);
    if (!kind.erase_paints && cleared.background >= 0)
        cleared.background = -1;  // a clear leaves the terminal's own blanks
    int total = 0;
    int row = start_row, column = start_column;
    bool& have_pen = state.known;
    Look& pen = state.pen;
    bool& line_set = state.line_set;
    for (int r = 0; r < SCREEN_ROWS; ++r) {
        for (int c = 0; c < SCREEN_COLUMNS; ++c) {
            const unsigned char* cell = to + (r * SCREEN_COLUMNS + c) * 2;
            Look want = look_of(kind, cell);
            Look had = from != nullptr ? look_of(kind, from + (r * SCREEN_COLUMNS + c) * 2) : cleared;
            if (same_look(want, had))
                continue;
            total += move_bytes(row, column, r, c);
            // Where nothing is known yet, the attributes the first change
            // needs are taken as set.
            if (have_pen)
                total += sgr_bytes(pen, want);
            have_pen = true;
            pen = want;
            if (!kind.utf8 && !want.blank && want.line_set != line_set) {
                total += length_of(string_of(want.line_set ? "smacs" : "rmacs"));
                line_set = want.line_set;
            }
            if (want.blank && (kind.erase_paints || want.background < 0)) {
                // A run of blanks on one background: erased, or written.
                int run = 1;
                while (c + run < SCREEN_COLUMNS) {
                    const unsigned char* next = cell + run * 2;
                    Look next_want = look_of(kind, next);
                    Look next_had = from != nullptr ? look_of(kind, from + (r * SCREEN_COLUMNS + c + run) * 2) : cleared;
                    if (!next_want.blank || next_want.background != want.background || same_look(next_want, next_had))
                        break;
                    ++run;
                }
                int erase = std::min(length_with("ech", run), c + run == SCREEN_COLUMNS ? length_of(string_of("el")) : IMPOSSIBLE);
                if (erase < run) {
                    total += erase;
                    row = r;
                    column = c;
                    c += run - 1;
                    continue;
                }
            }
            // A blank written goes out in the normal set: a space in the
            // line-drawing set may show as anything.
            if (!kind.utf8 && want.blank && line_set) {
                total += length_of(string_of("rmacs"));
                line_set = false;
            }
            total += want.glyph_bytes;
            row = r;
            column = c + 1 < SCREEN_COLUMNS ? c + 1 : -1;
        }
    }
    return total + move_bytes(row, column, cursor_row, cursor_column);
}

// The first screen: the terminal taken (alternate screen, invisible cursor,
// the line-drawing set enabled outside UTF-8), one clear in the screen's
// blank with the attributes that takes, then the cells.
static int first_screen_floor(const Kind& kind, PenState& state)
{
    int taking = 0;
    for (const char* name : {"smcup", "civis", "clear"}) {
        int length = length_of(string_of(name));
        taking += length >= IMPOSSIBLE ? 0 : length;
    }
    if (!kind.utf8 && string_of("enacs") != nullptr)
        taking += length_of(string_of("enacs"));
    // The width question where the entry can ask it: the cursor to the
    // second row, one line glyph (in the line-drawing set outside UTF-8),
    // the request for the cursor's position.
    if (string_of("u7") != nullptr && string_of("u6") != nullptr)
        taking += length_with("cup", 1, 0) + length_of(string_of("u7")) +
                  (kind.utf8 ? 3 : 1 + length_of(string_of("smacs")) + length_of(string_of("rmacs")));
    // The clear's attributes from an unknown state: a reset and the
    // blank's background ("ESC[0m", "ESC[0;40m").
    static const unsigned char BLANK[2] = {' ', 0x07};
    Look blank = look_of(kind, BLANK);
    taking += blank.background >= 0 ? 7 : 4;
    state = {true, blank, false};
    return taking +
           floor_bytes(kind, nullptr, recorded.cells[0], recorded.cursor_column[0], recorded.cursor_row[0], 0, 0, state);
}

static bool set_up_kind(Kind& kind)
{
    int error = 0;
    if (setupterm(kind.term, STDERR_FILENO, &error) != 0)
        return false;
    int colours = tigetnum("colors");
    kind.colours = string_of("setaf") == nullptr ? 0 : colours >= 16 ? 16 : colours >= 8 ? 8 : 0;
    kind.erase_paints = tigetflag("bce") > 0;
    const char* acsc = string_of("acsc");
    auto has = [&](char vt100) {
        for (const char* c = acsc; c != nullptr && c[0] != 0 && c[1] != 0; c += 2) {
            if (c[0] == vt100)
                return true;
        }
        return false;
    };
    kind.has_acs_block = has('0');
    kind.has_acs_shade = has('a');
    return true;
}

// ---------------------------------------------------------------- measurements

static std::vector<std::string> environment_of(const Kind& kind)
{
    std::vector<std::string> environment = {std::string("TERM=") + kind.term};
    if (!kind.utf8)
        environment.push_back("LC_ALL=C");
    return environment;
}

struct Measured {
    double first_bytes = -1;
    std::vector<double> move_bytes;  // down to QUIT, then back up
};

static Measured measure(const Kind& kind, bool moves)
{
    Measured m;
    Session s;
    if (start_session(s, {LAUNCHER_PATH}, DEMO_DIR, environment_of(kind))) {
        Burst first = read_burst(s, SCREEN_MARKER);
        if (first.complete)
            m.first_bytes = static_cast<double>(first.bytes);
        for (int i = 0; i < 8 && moves && first.complete; ++i) {
            type_bytes(s, arrow(s, i < 4));
            Burst burst = read_burst(s, "");
            m.move_bytes.push_back(burst.complete ? static_cast<double>(burst.bytes) : -1);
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
            marked = marked || seen.find(SCREEN_MARKER) != std::string::npos;
        }
        if (marked)
            result = ms_between(s.started, last);
    }
    end_session(s);
    return result;
}

// ---------------------------------------------------------------- the table

struct Line {
    std::string figure;
    double measured;
    double floor;
    double limit;  // the target, -1 for none
    std::string target;
    int decimals;
};

static std::vector<std::string> cells_of(const Line& line)
{
    bool met = line.measured >= 0 && line.limit >= 0 && line.measured <= line.limit + 1e-9;
    return {line.figure, number(line.measured, line.decimals), number(line.floor, line.decimals),
            ratio(line.measured, line.floor), line.target, line.limit < 0 || line.measured < 0 ? "" : met ? "yes" : "NO"};
}

int main()
{
    std::signal(SIGPIPE, SIG_IGN);
    run_launcher();
    if (recorded.count < 9) {
        std::fprintf(stderr, "wire_bench: the menu presented %d screens, not 9\n", recorded.count);
        return 1;
    }
    Kind table[] = {
        {"xterm-256color", true, 0, false, false, false}, {"xterm-256color", false, 0, false, false, false},
        {"xterm", true, 0, false, false, false},          {"xterm", false, 0, false, false, false},
        {"screen", true, 0, false, false, false},         {"screen", false, 0, false, false, false},
        {"linux", true, 0, false, false, false},          {"linux", false, 0, false, false, false},
        {"vt100", true, 0, false, false, false},          {"vt100", false, 0, false, false, false},
        {"vt220", true, 0, false, false, false},          {"vt220", false, 0, false, false, false},
        {"screen-256color", true, 0, false, false, false},
    };
    // Bar moves on these: the first and the two last of the table's colour
    // terminals, one without colours in the C locale, and GNU-style screen.
    auto moved = [](const Kind& kind) {
        std::string term = kind.term;
        return (kind.utf8 && (term == "xterm-256color" || term == "xterm" || term == "linux" ||
                              term == "screen-256color")) ||
               (!kind.utf8 && term == "vt100");
    };
    std::vector<Line> rows_out;
    double relay_floor_bytes = -1;
    Kind relay_kind{};
    for (Kind& kind : table) {
        if (!set_up_kind(kind)) {
            std::fprintf(stderr, "wire_bench: no description of %s\n", kind.term);
            continue;
        }
        std::string name = std::string(kind.term) + (kind.utf8 ? "" : ", C locale");
        // In the order the launcher is measured: the first screen, then each
        // move from the state the one before left.
        PenState state{};
        int first_floor = first_screen_floor(kind, state);
        int move_floors[8];
        for (int i = 0; i < 8; ++i)
            move_floors[i] = floor_bytes(kind, recorded.cells[i], recorded.cells[i + 1], recorded.cursor_column[i + 1],
                                         recorded.cursor_row[i + 1], recorded.cursor_row[i], recorded.cursor_column[i],
                                         state);
        del_curterm(cur_term);
        Measured m = measure(kind, moved(kind));
        rows_out.push_back({"first screen, bytes, " + name, m.first_bytes, static_cast<double>(first_floor),
                         1.10 * first_floor, "<= 1.10 × floor", 0});
        if (!kind.utf8 && std::string(kind.term) == "vt100") {
            relay_floor_bytes = first_floor;
            relay_kind = kind;
        }
        for (int pair = 0; pair < 4 && m.move_bytes.size() == 8; ++pair) {
            // Entry pair+1 to pair+2 and back: moves pair (down) and 7-pair (up).
            double bytes = (m.move_bytes[pair] + m.move_bytes[7 - pair]) / 2;
            double floor = (move_floors[pair] + move_floors[7 - pair]) / 2.0;
            bool first_pair = pair == 0 && std::string(kind.term) == "xterm-256color";
            double limit = 1.05 * floor;
            std::string target = "<= 1.05 × floor";
            if (first_pair) {
                // The best peer's figure on this pair, as an earlier run of launcher_bench measured it.
                limit = std::min(limit, 67.75);
                target += ", <= 67.75";
            }
            rows_out.push_back({"bar move, bytes, " + name + ", entry " + std::to_string(pair + 1) + " ↔ " +
                                 std::to_string(pair + 2),
                             bytes, floor, limit, target, 1});
        }
    }
    if (relay_floor_bytes > 0) {
        double ms = relayed_first_screen_ms(relay_kind, RELAY_BYTES_PER_SECOND);
        rows_out.push_back({"first screen at 960 B/s, vt100, C locale, s", ms < 0 ? -1 : ms / 1000,
                         relay_floor_bytes / RELAY_BYTES_PER_SECOND, 1.0, "<= 1.0", 2});
    }
    std::printf("terminal 80 x 25; floors counted from the cells of the launcher's own menu\n\n");
    std::vector<std::vector<std::string>> rows;
    for (const Line& line : rows_out)
        rows.push_back(cells_of(line));
    print_table({"figure", "launcher", "floor", "÷ floor", "target", "met?"}, rows);
    return 0;
}
