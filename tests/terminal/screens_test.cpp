// The launcher's screens as a player sees them, checked whole: every cell
// (character, colours, attributes, margins included) and the cursor of the
// real launcher on a pseudo-terminal, read on the reference terminal,
// against the cells the same menu computes on the scripted console, for the
// title screen with the bar walked down to QUIT and back, after a game has
// had the terminal, and PLAY SCENARIO's picker, on every terminal of the
// table. Then in tmux under xterm-256color, as most players have it:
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

struct Screen {
    std::vector<unsigned char> cells;
    int cursor_row, cursor_column;
    bool cursor_wanted;
};

// The screen the launcher presents after the keys (words of the scripted
// console), on the scripted console: in a process of its own, so that what
// the toolkit keeps from one run (its windows' colours) cannot reach the
// next.
Screen computed_screen(const std::vector<int>& keys)
{
    struct Shown {
        unsigned char cells[SCREEN_BYTES];
        int cursor_row, cursor_column;
        bool cursor_wanted;
    } shown = {};
    int results[2];
    if (pipe(results) != 0)
        return {};
    pid_t child = fork();
    if (child == 0) {
        close(results[0]);
        script_reset();
        for (int key : keys)
            script_keys({SCRIPT_WAIT, key});
        run_until_wait(run_launcher);
        std::memcpy(shown.cells, scripted.shown, SCREEN_BYTES);
        shown.cursor_row = scripted.cursor.row;
        shown.cursor_column = scripted.cursor.column;
        shown.cursor_wanted = cursor_shape.start <= cursor_shape.end && cursor_shape.start < 16;
        _exit(write(results[1], &shown, sizeof shown) == static_cast<ssize_t>(sizeof shown) ? 0 : 1);
    }
    close(results[1]);
    size_t got = 0;
    while (child > 0 && got < sizeof shown) {
        ssize_t part = read(results[0], reinterpret_cast<char*>(&shown) + got, sizeof shown - got);
        if (part <= 0 && !(part < 0 && errno == EINTR))
            break;
        if (part > 0)
            got += static_cast<size_t>(part);
    }
    close(results[0]);
    if (child > 0)
        waitpid(child, nullptr, 0);
    Screen screen;
    if (got == sizeof shown)
        screen.cells.assign(shown.cells, shown.cells + SCREEN_BYTES);
    screen.cursor_row = shown.cursor_row;
    screen.cursor_column = shown.cursor_column;
    screen.cursor_wanted = shown.cursor_wanted;
    return screen;
}

// One step of the player's: what is typed, and what the terminal must then
// show: the screen computed from a fresh start with the keys given, or
// (a game's screen, which the scripted console cannot compute) a text.
struct Step {
    const char* what;
    std::vector<TypedKey> typed;
    const char* typed_text;      // typed after the keys, when not null
    std::vector<int> computed;   // the screen is the one these keys give
    const char* text;            // else the terminal shows this text
};

const std::vector<Step> STEPS = {
    {"the title screen", {}, nullptr, {}, nullptr},
    // The bar down to QUIT and back, each move its own screen.
    {"Down", {TypedKey::down}, nullptr, {KEY_DOWN}, nullptr},
    {"Down", {TypedKey::down}, nullptr, {KEY_DOWN, KEY_DOWN}, nullptr},
    {"Down", {TypedKey::down}, nullptr, {KEY_DOWN, KEY_DOWN, KEY_DOWN}, nullptr},
    {"Down to QUIT", {TypedKey::down}, nullptr, {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN}, nullptr},
    {"Up", {TypedKey::up}, nullptr, {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_UP}, nullptr},
    {"Up", {TypedKey::up}, nullptr, {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_UP, KEY_UP}, nullptr},
    {"Up", {TypedKey::up}, nullptr, {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_UP, KEY_UP, KEY_UP}, nullptr},
    {"Up to the first entry", {TypedKey::up}, nullptr, {}, nullptr},
    // A game (CONTINUE SAVED GAME starts it at once), then the menu again.
    {"CONTINUE SAVED GAME", {TypedKey::down, TypedKey::down, TypedKey::enter}, nullptr, {}, "Press any key to return"},
    {"back from the game", {}, " ", {}, nullptr},
    // PLAY SCENARIO's picker.
    {"PLAY SCENARIO", {TypedKey::down, TypedKey::enter}, nullptr, {KEY_DOWN, KEY_ENTER}, nullptr},
};

// Whether a row of the terminal shows the text.
bool terminal_shows(const ReferenceTerminal& terminal, const char* text)
{
    for (int row = 0; row < terminal.rows; ++row) {
        if (reference_row_text(terminal, row).find(text) != std::string::npos)
            return true;
    }
    return false;
}

// Reads the launcher's output until the terminal shows the screen (or,
// where screen is null, the text); false (with what differs last) when it
// never does.
bool wait_for_screen(int master, ReferenceTerminal* terminal, const Screen* screen, const char* text,
                     std::string* differences)
{
    for (;;) {
        if (screen != nullptr) {
            MeantScreen meant = {screen->cells.data(), screen->cursor_row, screen->cursor_column,
                                 screen->cursor_wanted};
            *differences = compare_screen(*terminal, meant) + terminal->faults;
        } else {
            *differences = terminal_shows(*terminal, text) ? "" : std::string("no row shows \"") + text + "\"\n";
        }
        if (differences->empty())
            return true;
        // Only a launcher that never shows the screen takes this long: the
        // test waits for the screen, never for a time.
        if (reference_read(terminal, master, 20000) < 0)
            return false;
    }
}

class LauncherScreens : public ::testing::TestWithParam<TableEntry> {
protected:
    static void TearDownTestSuite() { remove_test_entries(); }
};

TEST_P(LauncherScreens, ShowEveryCellAsComputed)
{
    const TableEntry& e = GetParam();
    ASSERT_TRUE(use_test_entries()) << "tic could not build the test entries";
    EntryTraits traits;
    ASSERT_TRUE(read_traits(e.term, &traits)) << "no terminfo entry " << e.term;
    // Both launchers in one package folder, whose scenarios the picker lists.
    std::string dir = temporary_folder();
    ASSERT_FALSE(dir.empty());
    shell_output("touch " + dir + "/RIVER.SCE " + dir + "/siege.sce " + dir + "/ISLANDS.MAP " + dir + "/oldgame.gme");
    shell_output(std::string("cp ") + STAND_IN + " " + dir + "/varn.exe");
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    std::vector<Screen> screens;
    for (size_t step = 0; step < STEPS.size(); ++step) {
        screens.push_back(computed_screen(STEPS[step].computed));
        ASSERT_EQ(screens[step].cells.size(), static_cast<size_t>(SCREEN_BYTES)) << "no screen computed";
        // Each step changes the screen: one a terminal already shows is
        // never waited for.
        if (step > 0 && STEPS[step].text == nullptr && STEPS[step - 1].text == nullptr) {
            EXPECT_NE(screens[step].cells, screens[step - 1].cells) << STEPS[step].what;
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
    for (size_t step = 0; step < STEPS.size(); ++step) {
        const Step& s = STEPS[step];
        std::string typed;
        for (TypedKey key : s.typed)
            typed += reference_key(&reference, key);
        if (s.typed_text != nullptr)
            typed += s.typed_text;
        ASSERT_EQ(write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
        std::string differences;
        if (!wait_for_screen(master, &reference, s.text == nullptr ? &screens[step] : nullptr, s.text,
                             &differences)) {
            ADD_FAILURE() << "step " << step << " (" << s.what << "): the terminal never showed "
                          << (s.text == nullptr ? "the screen computed" : "the game") << ":\n" << differences;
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
    Screen title = computed_screen({});
    ASSERT_EQ(title.cells.size(), static_cast<size_t>(SCREEN_BYTES)) << "no screen computed";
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
