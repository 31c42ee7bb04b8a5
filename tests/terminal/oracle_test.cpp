// Random screens through the real terminal device, every cell of every
// update checked on the reference terminal against the screen that was
// meant.
//
// Each case forks a child on a pseudo-terminal of its own, as a shell
// starts a program: the child opens the terminal device under the case's
// TERM and locale and runs a seeded series of random changes (any glyph and
// attribute, every glyph together, runs, blanks that may go out as erases,
// the last column, the bottom-right cell, whole screens, frames, the
// cursor), with now and then a program that leaves a mess on the terminal
// in between, a resize of the window, and writes that go out short (write is wrapped at link time,
// see CMakeLists.txt). Before each update it reports the screen it means;
// after it, it writes a marker on the terminal. The test reads the
// terminal's bytes into the reference terminal up to each marker and
// compares every cell and the cursor.
//
// The seed is printed with any failure; VARN_ORACLE_SEED=n runs the cases
// from another one.
#include "tests/terminal/reference_terminal.h"

#include <varn/console/console.h>
#include <varn/console/device.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace varn;

// ---------------------------------------------------------------- short writes

// The device's writes, taken over at link time (--wrap=write): while
// short_writes is set, a write to the terminal takes only part of what it
// was given, or none (EAGAIN, EINTR), as a busy terminal does.
// Every write to the terminal is counted, so that the child knows when the
// device has written.
static bool short_writes;
static unsigned int write_state = 1;
static long terminal_writes;

extern "C" ssize_t __real_write(int fd, const void* bytes, size_t length);
extern "C" ssize_t __wrap_write(int fd, const void* bytes, size_t length)
{
    if (fd == STDOUT_FILENO)
        ++terminal_writes;
    if (!short_writes || fd != STDOUT_FILENO || length == 0)
        return __real_write(fd, bytes, length);
    write_state = write_state * 1103515245u + 12345u;
    unsigned int draw = (write_state >> 16) % 8;
    if (draw == 0) {
        errno = draw == 0 && (write_state & 1) != 0 ? EAGAIN : EINTR;
        return -1;
    }
    size_t part = 1 + (write_state >> 8) % (length < 300 ? length : 300);
    return __real_write(fd, bytes, part);
}

namespace {

// ---------------------------------------------------------------- the cases

// What a child leaves on the terminal: attributes, the cursor elsewhere,
// text, scrolled lines.
const char ORDINARY_MESS[] = "\033[1;5;7;33;41m\033[3;7Hleft behind\r\n\n\033[H\033[2;20H\033[44m";

struct OracleCase {
    TableEntry entry;
    const char* mess;   // what a child leaves
};

std::ostream& operator<<(std::ostream& out, const OracleCase& c)
{
    return out << c.entry.name;
}

// Every entry of the table with an ordinary mess, and children that leave
// the line-drawing set shifted in, insert mode on (where the entry has a
// way back from it, and on vt100, which has none), shift-out on, the cursor
// hidden.
std::vector<OracleCase> oracle_cases()
{
    std::vector<OracleCase> cases;
    for (const TableEntry& entry : ENTRY_TABLE)
        cases.push_back({entry, ORDINARY_MESS});
    cases.push_back({{"child_leaves_line_set", "xterm-256color", false, 25, 80}, "\033)0\016"});
    cases.push_back({{"child_leaves_insert_mode", "xterm-256color", true, 25, 80}, "\033[4h"});
    cases.push_back({{"child_leaves_line_set_vt100", "vt100", false, 25, 80}, "\033(0\033)0\016"});
    cases.push_back({{"child_leaves_insert_mode_vt100", "vt100", true, 25, 80}, "\033[4h"});
    cases.push_back({{"child_leaves_shift_out_vt220", "vt220", true, 25, 80}, "\016"});
    cases.push_back({{"child_hides_the_cursor", "xterm-256color", true, 25, 80}, "\033[?25l"});
    return cases;
}

// ---------------------------------------------------------------- the random changes

// A small generator of its own, the same on every system.
struct Random {
    unsigned long long state;
};

unsigned int next(Random* random, unsigned int bound)
{
    random->state = random->state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<unsigned int>(random->state >> 33) % bound;
}

void put_cell(int row, int column, int character, int attribute)
{
    ScreenBuffer[(row * SCREEN_COLUMNS + column) * 2] = static_cast<unsigned char>(character);
    ScreenBuffer[(row * SCREEN_COLUMNS + column) * 2 + 1] = static_cast<unsigned char>(attribute);
}

// An attribute, often one of a few, so that runs and neighbours share them.
int some_attribute(Random* random)
{
    static const int usual[] = {0x07, 0x1F, 0x70, 0x4F, 0x0C, 0x17, 0x00, 0x8E};
    return next(random, 3) == 0 ? static_cast<int>(next(random, 256)) : usual[next(random, 8)];
}

int some_character(Random* random)
{
    static const int usual[] = {' ', ' ', 0xC4, 0xB3, 0xDA, 0xCD, 0xDB, 0xB1, 'A', 0};
    return next(random, 3) == 0 ? static_cast<int>(next(random, 256)) : usual[next(random, 10)];
}

// One change of the screen, of a kind drawn at random.
void change_screen(Random* random)
{
    switch (next(random, 10)) {
    case 0:  // scattered cells
        for (int i = 1 + static_cast<int>(next(random, 40)); i > 0; --i)
            put_cell(static_cast<int>(next(random, SCREEN_ROWS)), static_cast<int>(next(random, SCREEN_COLUMNS)),
                     some_character(random), some_attribute(random));
        break;
    case 1:    // a run of one cell, often blanks, often to the row's end
    case 2: {
        int row = static_cast<int>(next(random, SCREEN_ROWS));
        int start = static_cast<int>(next(random, SCREEN_COLUMNS));
        int length = next(random, 2) == 0 ? SCREEN_COLUMNS - start : 1 + static_cast<int>(next(random, 30));
        int character = next(random, 2) == 0 ? ' ' : some_character(random);
        int attribute = some_attribute(random);
        for (int column = start; column < start + length && column < SCREEN_COLUMNS; ++column)
            put_cell(row, column, character, attribute);
        break;
    }
    case 3:  // the last column
        for (int i = 1 + static_cast<int>(next(random, 6)); i > 0; --i)
            put_cell(static_cast<int>(next(random, SCREEN_ROWS)), SCREEN_COLUMNS - 1, some_character(random),
                     some_attribute(random));
        break;
    case 4:  // the bottom-right cell and its neighbours
        put_cell(SCREEN_ROWS - 1, SCREEN_COLUMNS - 1, some_character(random), some_attribute(random));
        put_cell(SCREEN_ROWS - 1, SCREEN_COLUMNS - 2, some_character(random), some_attribute(random));
        break;
    case 5: {  // a whole screen of one look: a game's blank one now and then
        int attribute = next(random, 3) == 0 ? 0x07 : some_attribute(random);
        int character = next(random, 2) == 0 ? ' ' : some_character(random);
        for (int row = 0; row < SCREEN_ROWS; ++row)
            for (int column = 0; column < SCREEN_COLUMNS; ++column)
                put_cell(row, column, character, attribute);
        break;
    }
    case 6: {  // a framed box, as the menus draw them
        int top = static_cast<int>(next(random, 20)), left = static_cast<int>(next(random, 60));
        int height = 3 + static_cast<int>(next(random, SCREEN_ROWS - top - 2));
        int width = 3 + static_cast<int>(next(random, SCREEN_COLUMNS - left - 2));
        int attribute = some_attribute(random);
        for (int row = top; row < top + height; ++row) {
            for (int column = left; column < left + width; ++column) {
                bool side = column == left || column == left + width - 1;
                bool edge = row == top || row == top + height - 1;
                put_cell(row, column, edge ? 0xCD : side ? 0xBA : ' ', attribute);
            }
        }
        break;
    }
    case 7: {  // every glyph, in one attribute or in any
        int start = static_cast<int>(next(random, 800));
        int attribute = next(random, 2) == 0 ? some_attribute(random) : -1;
        for (int i = 0; i < 256; ++i) {
            int cell = (start + i) % (SCREEN_ROWS * SCREEN_COLUMNS);
            put_cell(cell / SCREEN_COLUMNS, cell % SCREEN_COLUMNS, i,
                     attribute >= 0 ? attribute : static_cast<int>(next(random, 256)));
        }
        break;
    }
    default: {  // any cells of a row
        int row = static_cast<int>(next(random, SCREEN_ROWS));
        for (int column = 0; column < SCREEN_COLUMNS; ++column) {
            if (next(random, 3) == 0)
                put_cell(row, column, static_cast<int>(next(random, 256)), static_cast<int>(next(random, 256)));
        }
        break;
    }
    }
    set_cursor_position(static_cast<int>(next(random, SCREEN_COLUMNS)), static_cast<int>(next(random, SCREEN_ROWS)));
    if (next(random, 2) == 0)
        hide_cursor();
    else
        restore_cursor();
}

constexpr int STEPS = 150;

// What the child reports before each update.
struct Report {
    unsigned char cells[SCREEN_BYTES];
    int cursor_row, cursor_column;
    bool cursor_wanted;
    bool mess, short_writes;
    int rows, columns;  // the terminal resized to this before the update (0: not)
};

// The sizes a window is given now and then: each at least the screen's.
const int SIZES[][2] = {{25, 80}, {27, 84}, {30, 100}, {26, 81}, {25, 83}};

void write_all(int fd, const void* bytes, size_t length)
{
    const char* at = static_cast<const char*>(bytes);
    while (length > 0) {
        ssize_t wrote = __real_write(fd, at, length);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            _exit(3);
        at += wrote;
        length -= static_cast<size_t>(wrote);
    }
}

// The child: the device on the terminal, the random updates, a marker after
// each.
[[noreturn]] void run_child(int terminal, int report, const OracleCase& c, unsigned long long seed)
{
    setsid();
    ioctl(terminal, TIOCSCTTY, 0);
    dup2(terminal, STDIN_FILENO);
    dup2(terminal, STDOUT_FILENO);
    close(terminal);
    setenv("TERM", c.entry.term, 1);
    setenv("LC_ALL", c.entry.utf8 ? "C.UTF-8" : "C", 1);
    unsetenv("NO_COLOR");
    unsetenv("LINES");
    unsetenv("COLUMNS");
    Random random = {seed};
    set_video_mode(3);
    for (int step = 0; step < STEPS; ++step) {
        change_screen(&random);
        Report sent = {};
        std::memcpy(sent.cells, ScreenBuffer, SCREEN_BYTES);
        sent.cursor_row = cursor_position.row;
        sent.cursor_column = cursor_position.column;
        sent.cursor_wanted = cursor_shape.start <= cursor_shape.end && cursor_shape.start < 16;
        sent.mess = next(&random, 6) == 0;
        sent.short_writes = next(&random, 4) == 0;
        if (next(&random, 12) == 0) {
            // Another size than the window's (the same is no resize at all).
            const int* size = SIZES[next(&random, sizeof SIZES / sizeof SIZES[0])];
            struct winsize now = {};
            ioctl(STDOUT_FILENO, TIOCGWINSZ, &now);
            if (size[0] != now.ws_row || size[1] != now.ws_col) {
                sent.rows = size[0];
                sent.columns = size[1];
            }
        }
        write_all(report, &sent, sizeof sent);
        if (sent.rows != 0) {
            // The window resized: the terminal says so with SIGWINCH, which
            // the device acts on, once a burst of them has settled, when it
            // looks for a key. The child looks until the device has written
            // its screen anew (bounded: a device that never does fails the
            // comparison).
            struct winsize size = {};
            size.ws_row = static_cast<unsigned short>(sent.rows);
            size.ws_col = static_cast<unsigned short>(sent.columns);
            std::string marker = size_marker(sent.rows, sent.columns);
            write_all(STDOUT_FILENO, marker.data(), marker.size());
            long before = terminal_writes;
            ioctl(STDOUT_FILENO, TIOCSWINSZ, &size);
            for (int looks = 0; terminal_writes == before && looks < 2000; ++looks) {
                device_key(false);
                if (terminal_writes == before)
                    usleep(5000);
            }
        }
        if (sent.mess) {
            console_release();
            write_all(STDOUT_FILENO, c.mess, std::strlen(c.mess));
            console_reclaim();
        }
        short_writes = sent.short_writes;
        device_present();
        short_writes = false;
        std::string marker = sync_marker(step);
        write_all(STDOUT_FILENO, marker.data(), marker.size());
    }
    console_end();
    _exit(0);
}

bool read_report(int fd, Report* report)
{
    char* at = reinterpret_cast<char*>(report);
    size_t left = sizeof *report;
    while (left > 0) {
        ssize_t got = read(fd, at, left);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        at += got;
        left -= static_cast<size_t>(got);
    }
    return true;
}

// Reads the terminal into the reference terminal up to the next marker;
// false when none comes (the child ended, or is stuck).
bool read_update(int master, ReferenceTerminal* terminal)
{
    if (reference_feed(terminal, "", 0))
        return true;
    // Only a stuck child takes this long: no update is waited for by time.
    int got;
    while ((got = reference_read(terminal, master, 30000)) == 0) {
    }
    return got > 0;
}

class Oracle : public ::testing::TestWithParam<OracleCase> {
protected:
    static void TearDownTestSuite() { remove_test_entries(); }
};

TEST_P(Oracle, EveryCellOfEveryUpdateShowsAsMeant)
{
    const OracleCase& c = GetParam();
    const TableEntry& e = c.entry;
    ASSERT_TRUE(use_test_entries()) << "tic could not build the test entries";
    EntryTraits traits;
    ASSERT_TRUE(read_traits(e.term, &traits)) << "no terminfo entry " << e.term;

    unsigned long long base = 27;
    if (const char* given = std::getenv("VARN_ORACLE_SEED"))
        base = std::strtoull(given, nullptr, 10);
    unsigned long long seed = base * 1000003ull + std::hash<std::string>{}(e.name) % 1000003ull;
    SCOPED_TRACE("seed " + std::to_string(base) + " (VARN_ORACLE_SEED=" + std::to_string(base) +
                 " repeats it), case seed " + std::to_string(seed));

    int master = -1, terminal = -1;
    struct winsize size = {};
    size.ws_row = static_cast<unsigned short>(e.rows);
    size.ws_col = static_cast<unsigned short>(e.columns);
    ASSERT_EQ(openpty(&master, &terminal, nullptr, nullptr, &size), 0);
    int reports[2];
    ASSERT_EQ(pipe(reports), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(master);
        close(reports[0]);
        run_child(terminal, reports[1], c, seed);
    }
    close(terminal);
    close(reports[1]);

    ReferenceTerminal reference = {};
    reference_open(&reference, traits, e.rows, e.columns, e.utf8);
    for (int step = 0; step < STEPS; ++step) {
        Report report;
        if (!read_report(reports[0], &report)) {
            ADD_FAILURE() << "the child ended before update " << step;
            break;
        }
        if (!read_update(master, &reference)) {
            ADD_FAILURE() << "update " << step << " never ended";
            break;
        }
        MeantScreen meant = {report.cells, report.cursor_row, report.cursor_column, report.cursor_wanted};
        std::string differences = compare_screen(reference, meant) + reference.faults;
        if (!differences.empty()) {
            ADD_FAILURE() << "update " << step << (report.mess ? ", after a child's mess" : "")
                          << (report.rows != 0 ? ", after a resize" : "")
                          << (report.short_writes ? ", written in short parts" : "") << ":\n"
                          << differences;
            break;
        }
    }
    reference_close(&reference);
    // The child's end read away, so that it never waits on a full terminal.
    if (HasFailure())
        kill(child, SIGKILL);
    char rest[4096];
    struct pollfd ready = {master, POLLIN, 0};
    while (poll(&ready, 1, 30000) > 0 && read(master, rest, sizeof rest) > 0) {
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!HasFailure()) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's status " << status;
    }
    close(master);
    close(reports[0]);
}

std::string case_name(const ::testing::TestParamInfo<OracleCase>& info)
{
    return info.param.entry.name;
}

INSTANTIATE_TEST_SUITE_P(Terminals, Oracle, ::testing::ValuesIn(oracle_cases()), case_name);

}  // namespace
