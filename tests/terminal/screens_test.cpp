// The launcher's screens as a player sees them, checked whole: every cell
// (character, colours, attributes, margins included) and the cursor of the
// real launcher on a pseudo-terminal, read on the reference terminal,
// against the cells the same menu computes on the scripted console, for the
// title screen with the bar walked down to QUIT and back and PLAY
// SCENARIO's picker, on every terminal of the table. Then in tmux under xterm-256color, as most players have it:
// the bytes the pane is written, read on the reference terminal, after a
// game has had the terminal.
#include "tests/terminal/reference_terminal.h"
#include "tests/terminal/tmux_session.h"

#include "launcher/launcher.h"
#include <varn/console/console.h>
#include <varn/testing/scripted_device.h>
#include <varn/window/keys.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <csignal>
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

namespace {

// The keys typed: the bar down to QUIT and back up to the first entry,
// then PLAY SCENARIO's picker.
struct Key {
    TypedKey typed;  // on the terminal
    int word;        // on the scripted console
};
const Key KEYS[] = {
    {TypedKey::down, KEY_DOWN}, {TypedKey::down, KEY_DOWN},   {TypedKey::down, KEY_DOWN},
    {TypedKey::down, KEY_DOWN}, {TypedKey::up, KEY_UP},       {TypedKey::up, KEY_UP},
    {TypedKey::up, KEY_UP},     {TypedKey::up, KEY_UP},       {TypedKey::down, KEY_DOWN},
    {TypedKey::enter, KEY_ENTER},
};
constexpr int KEY_COUNT = sizeof KEYS / sizeof KEYS[0];

struct Screen {
    std::vector<unsigned char> cells;
    int cursor_row, cursor_column;
    bool cursor_wanted;
};

// The screen the launcher presents after the first count keys, on the
// scripted console.
Screen computed_screen(int count)
{
    script_reset();
    for (int i = 0; i < count; ++i)
        script_keys({SCRIPT_WAIT, KEYS[i].word});
    run_until_wait(run_launcher);
    Screen screen;
    screen.cells.assign(scripted.shown, scripted.shown + SCREEN_BYTES);
    screen.cursor_row = scripted.cursor.row;
    screen.cursor_column = scripted.cursor.column;
    screen.cursor_wanted = cursor_shape.start <= cursor_shape.end && cursor_shape.start < 16;
    return screen;
}

// Reads the launcher's output until the terminal shows the screen; false
// (with what differs last) when it never does.
bool wait_for_screen(int master, ReferenceTerminal* terminal, const Screen& screen, std::string* differences)
{
    MeantScreen meant = {screen.cells.data(), screen.cursor_row, screen.cursor_column, screen.cursor_wanted};
    for (;;) {
        *differences = compare_screen(*terminal, meant) + terminal->faults;
        if (differences->empty())
            return true;
        struct pollfd ready = {master, POLLIN, 0};
        // Only a launcher that never shows the screen takes this long: the
        // test waits for the screen, never for a time.
        if (poll(&ready, 1, 20000) <= 0)
            return false;
        char bytes[4096];
        ssize_t got = read(master, bytes, sizeof bytes);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        reference_feed(terminal, bytes, static_cast<size_t>(got));
        if (!terminal->answers.empty() && write(master, terminal->answers.data(), terminal->answers.size()) > 0)
            terminal->answers.clear();
    }
}

class LauncherScreens : public ::testing::TestWithParam<TableEntry> {
protected:
    static void TearDownTestSuite() { remove_test_entries(); }
};

TEST_P(LauncherScreens, ShowEveryCellAsComputed)
{
    const TableEntry& e = GetParam();
    if (e.known_fault != nullptr && !e.launcher_screens_unaffected)
        GTEST_SKIP() << "known fault, " << e.known_fault;
    ASSERT_TRUE(use_test_entries()) << "tic could not build the test entries";
    EntryTraits traits;
    ASSERT_TRUE(read_traits(e.term, &traits)) << "no terminfo entry " << e.term;
    // Both launchers in one package folder, whose scenarios the picker lists.
    std::string dir = temporary_folder();
    ASSERT_FALSE(dir.empty());
    shell_output("touch " + dir + "/RIVER.SCE " + dir + "/siege.sce " + dir + "/ISLANDS.MAP");
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    std::vector<Screen> screens;
    for (int count = 0; count <= KEY_COUNT; ++count) {
        screens.push_back(computed_screen(count));
        // Each arrow moves the bar: a screen a terminal already shows is
        // never waited for.
        if (count > 0) {
            EXPECT_NE(screens[static_cast<size_t>(count)].cells, screens[static_cast<size_t>(count - 1)].cells)
                << "key " << count;
        }
    }
    ASSERT_FALSE(HasFailure());

    int master = -1, terminal = -1;
    struct winsize size = {};
    size.ws_row = static_cast<unsigned short>(e.rows);
    size.ws_col = static_cast<unsigned short>(e.columns);
    ASSERT_EQ(openpty(&master, &terminal, nullptr, nullptr, &size), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(master);
        setsid();
        ioctl(terminal, TIOCSCTTY, 0);
        dup2(terminal, STDIN_FILENO);
        dup2(terminal, STDOUT_FILENO);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        close(terminal);
        setenv("TERM", e.term, 1);
        setenv("LC_ALL", e.utf8 ? "C.UTF-8" : "C", 1);
        for (const char* name : {"NO_COLOR", "LINES", "COLUMNS", "ESCDELAY", "TMUX"})
            unsetenv(name);
        execl(LAUNCHER, LAUNCHER, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(terminal);
    EXPECT_EQ(chdir(here), 0);

    ReferenceTerminal reference = {};
    reference_open(&reference, traits, e.rows, e.columns, e.utf8);
    for (int count = 0; count <= KEY_COUNT; ++count) {
        if (count > 0) {
            std::string arrow = reference_key(&reference, KEYS[count - 1].typed);
            ASSERT_EQ(write(master, arrow.data(), arrow.size()), static_cast<ssize_t>(arrow.size()));
        }
        std::string differences;
        if (!wait_for_screen(master, &reference, screens[static_cast<size_t>(count)], &differences)) {
            ADD_FAILURE() << "after " << count << " keys (down to QUIT, up, PLAY SCENARIO), the "
                          << "terminal never showed the screen computed:\n" << differences;
            break;
        }
    }
    reference_close(&reference);
    kill(child, SIGTERM);
    char rest[4096];
    struct pollfd ready = {master, POLLIN, 0};
    while (poll(&ready, 1, 20000) > 0 && read(master, rest, sizeof rest) > 0) {
    }
    int status = 0;
    waitpid(child, &status, 0);
    close(master);
    shell_output("rm -rf " + dir);
}

// Reads the bytes written to the pane (the file grows as tmux passes them
// on) until the terminal shows the screen, or a launcher that never shows
// it is given up: the terminal at 25 x 80 up to byte resized_at, the size
// given after it. Where shown is not null, it is set to the bytes read.
bool wait_in_tmux(const std::string& written, const EntryTraits& traits, const Screen& screen, size_t resized_at,
                  int rows, int columns, size_t* shown, std::string* differences)
{
    MeantScreen meant = {screen.cells.data(), screen.cursor_row, screen.cursor_column, screen.cursor_wanted};
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        std::string bytes = read_file(written);
        ReferenceTerminal reference = {};
        reference_open(&reference, traits, 25, 80, true);
        size_t first = std::min(resized_at == 0 ? bytes.size() : resized_at, bytes.size());
        reference_feed(&reference, bytes.data(), first);
        if (resized_at != 0)
            reference_resize(&reference, rows, columns);
        reference_feed(&reference, bytes.data() + first, bytes.size() - first);
        *differences = compare_screen(reference, meant) + reference.faults;
        reference_close(&reference);
        if (differences->empty() && shown != nullptr)
            *shown = bytes.size();
        if (differences->empty() || std::chrono::steady_clock::now() > give_up)
            return differences->empty();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// In tmux under xterm-256color (bce, ech), where tmux's own capture cannot
// show an erased cell's background: everything the pane is written goes to
// a file, read on the reference terminal. A game runs and ends; the title
// screen must then show whole again, and again in a larger window.
TEST(LauncherScreensInTmux, TheTitleScreenAfterAGameOnXterm256color)
{
    EntryTraits traits;
    ASSERT_TRUE(read_traits("xterm-256color", &traits));
    // CONTINUE SAVED GAME starts the game on the one saved game at once;
    // afterwards the menu starts again, the bar on its first entry.
    Screen title = computed_screen(0);
    std::string dir = temporary_folder();
    ASSERT_FALSE(dir.empty());
    for (const char* program : {"varn.exe", "select.exe", "mapgen.exe"})
        shell_output(std::string("cp ") + STAND_IN + " " + dir + "/" + program);
    shell_output("touch " + dir + "/oldgame.gme");
    // The launcher waits for a line, so that the pane is piped from its
    // first byte.
    TmuxSession session;
    ASSERT_TRUE(tmux_start(&session, 80, 25, std::string("read go; exec ") + LAUNCHER, dir, "xterm-256color"));
    std::string written = dir + "/.written";
    shell_output("tmux -L " + session.socket + " pipe-pane -o -t 0 'cat >> " + written + "'");
    tmux_send_bytes(&session, "\r");
    ASSERT_TRUE(tmux_wait_for(&session, "Written and designed")) << tmux_capture(&session);
    tmux_send_keys(&session, "Down Down Enter");
    ASSERT_TRUE(tmux_wait_for(&session, "Press any key to return")) << tmux_capture(&session);
    tmux_send_bytes(&session, " ");
    ASSERT_TRUE(tmux_wait_for(&session, "Written and designed")) << tmux_capture(&session);

    std::string differences;
    size_t before_resize = 0;
    EXPECT_TRUE(wait_in_tmux(written, traits, title, 0, 25, 80, &before_resize, &differences))
        << "after a game, the title screen in tmux:\n" << differences;
    // A larger window: the screen centred, the margins in the terminal's own
    // colours although an erase there would paint.
    tmux_resize(&session, 90, 30);
    EXPECT_TRUE(wait_in_tmux(written, traits, title, before_resize, 30, 90, nullptr, &differences))
        << "in a window of 90 x 30, the title screen in tmux:\n" << differences;
    tmux_stop(&session);
    shell_output("rm -rf " + dir);
}

std::string entry_name(const ::testing::TestParamInfo<TableEntry>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Terminals, LauncherScreens, ::testing::ValuesIn(ENTRY_TABLE), entry_name);

}  // namespace
