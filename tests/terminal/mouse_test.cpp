// The mouse in a real terminal emulator: reports written into the pane as
// the terminal would send them choose an entry and a file, the wheel moves
// the bar, and no report ever reaches a game: reporting is off while one
// runs, after a stop and after QUIT, and a report typed ahead of a game is
// taken out of what the game is given while the keys typed with it stay.
#include "tests/terminal/launcher_session.h"

#include <cstdlib>

// The pane's mouse modes: any, press and release (1000), extended form (1006).
static const char MOUSE_MODES[] = "#{mouse_any_flag}#{mouse_standard_flag}#{mouse_sgr_flag}";

// A report in the extended form on screen cell (column, row) from 0.
static std::string extended(int button, int column, int row, bool press)
{
    return "\x1b[<" + std::to_string(button) + ";" + std::to_string(column + 1) + ";" + std::to_string(row + 1) +
           (press ? "M" : "m");
}

static std::string click(int column, int row)
{
    return extended(0, column, row, true) + extended(0, column, row, false);
}

// The same in the older form, which tells no button on a release.
static std::string older_click(int column, int row)
{
    std::string at = {static_cast<char>(column + 33), static_cast<char>(row + 33)};
    return "\x1b[M " + at + "\x1b[M#" + at;
}

static const std::string WHEEL_DOWN = extended(65, 40, 12, true);
static const std::string WHEEL_UP = extended(64, 40, 12, true);

static int entry_row(int entry)
{
    return FIRST_ENTRY_ROW + entry * ENTRY_SPACING;
}

struct MouseSession : LauncherSession {
    void expect_reporting(const char* modes, const std::string& what)
    {
        EXPECT_TRUE(poll_until([&] { return tmux_format(&session, MOUSE_MODES) == modes; }, 5000))
            << what << ": " << tmux_format(&session, MOUSE_MODES);
    }
};

TEST_F(MouseSession, AClickChoosesAnEntryAndAFileAndTheWheelMovesTheBar)
{
    make_package();
    start();
    expect_reporting("111", "at the menu");
    tmux_send_bytes(&session, WHEEL_DOWN + WHEEL_DOWN + WHEEL_DOWN + WHEEL_UP);
    EXPECT_TRUE(wait_bar_on(2)) << tmux_capture(&session);
    // Between two entries, or beside the menu: nothing.
    tmux_send_bytes(&session, click(40, entry_row(1) + 1) + click(5, entry_row(1)));
    // PLAY SCENARIO, by the older form, then the second name by a click.
    tmux_send_bytes(&session, older_click(30, entry_row(1)));
    ASSERT_TRUE(tmux_wait_for(&session, "SELECT SCENARIO")) << tmux_capture(&session);
    ASSERT_TRUE(tmux_wait_for(&session, "siege.sce"));
    tmux_send_bytes(&session, click(FILE_COLUMN + 2, FILE_ROW + 1));
    ASSERT_TRUE(tmux_wait_for(&session, "Started as: varn.exe [s] [siege.sce]")) << tmux_capture(&session);
    expect_reporting("000", "while the game runs");
    tmux_send_keys(&session, "x");
    ASSERT_TRUE(tmux_wait_for(&session, "BEGIN NEW GAME"));
    expect_reporting("111", "back at the menu");
    tmux_send_bytes(&session, click(50, entry_row(4)));
    expect_terminal_given_back("0", "QUIT by a click");
    expect_reporting("000", "after QUIT");
}

TEST_F(MouseSession, ReportingIsOffWhileStoppedAndOnAgainAfter)
{
    make_package();
    start("", true);
    expect_reporting("111", "at the menu");
    tmux_send_keys(&session, "C-z");
    ASSERT_TRUE(tmux_wait_for(&session, "STOPPED")) << tmux_capture(&session);
    expect_reporting("000", "stopped");
    tmux_send_keys(&session, "Enter");
    ASSERT_TRUE(tmux_wait_for(&session, "BEGIN NEW GAME")) << tmux_capture(&session);
    expect_reporting("111", "after fg");
    quit_and_check("after a stop");
    expect_reporting("000", "after QUIT");
}

TEST_F(MouseSession, CellsCountFromTheCentredScreenAndNothingActsWhileTooSmall)
{
    make_package();
    ASSERT_TRUE(tmux_start(&session, 80, 24, plain_shell(), dir));
    ASSERT_TRUE(poll_until([&] { return tmux_format(&session, "#{alternate_on}") == "1"; }, 5000));
    // One row short: a click on BEGIN NEW GAME's cell starts nothing.
    tmux_send_bytes(&session, click(30, entry_row(0)));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Centred in 100 x 31: the screen's cell (0, 0) is the terminal's (10, 3).
    tmux_resize(&session, 100, 31);
    ASSERT_TRUE(tmux_wait_for(&session, "Written and designed")) << tmux_capture(&session);
    // Two clicks that would be on PLAY SCENARIO were the screen's columns,
    // or its rows, the terminal's, are beside the menu and above its first
    // entry; then DESIGN MAP, counted from the screen's corner.
    tmux_send_bytes(&session, click(26, 3 + entry_row(1)) + click(40, entry_row(1)) +
                                  click(10 + 30, 3 + entry_row(3)));
    ASSERT_TRUE(tmux_wait_for(&session, "Started as: mapgen.exe")) << tmux_capture(&session);
    tmux_send_keys(&session, "x");
    ASSERT_TRUE(tmux_wait_for(&session, "BEGIN NEW GAME"));
    tmux_send_bytes(&session, click(10 + 30, 3 + entry_row(4)));
    expect_terminal_given_back("0", "QUIT by a click on the centred screen");
}

TEST_F(MouseSession, AReportArrivingInTwoPartsIsOneReportAndNoKey)
{
    // Its start alone past the escape delay (none here), as a slow link
    // may cut it: the rest still makes the click, and nothing of it a key.
    make_package();
    start("ESCDELAY=0 ");
    std::string press = extended(0, 40, entry_row(3), true);
    tmux_send_bytes(&session, press.substr(0, 6));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    tmux_send_bytes(&session, press.substr(6) + extended(0, 40, entry_row(3), false));
    ASSERT_TRUE(tmux_wait_for(&session, "Started as: mapgen.exe")) << tmux_capture(&session);
    tmux_send_keys(&session, "x");
    ASSERT_TRUE(tmux_wait_for(&session, "BEGIN NEW GAME"));
    quit_and_check("after a report in two parts");
}

// The entry's own mouse string (XM) where it asks for press and release
// reports; where it asks for motion, or takes a text, or is missing, the
// launcher's own press and release in the extended form. A click works
// either way.
TEST_F(MouseSession, TheEntrysMouseStringWhereItAsksForPressAndRelease)
{
    // Standard (1000), all motion (1003), extended form (1006).
    const char* const FLAGS = "#{mouse_standard_flag}#{mouse_all_flag}#{mouse_sgr_flag}";
    struct Case {
        const char* what;
        const char* xm;  // the entry's XM, on xterm-256color's own
        const char* flags;
        bool older_form;  // the reports come in the older form
    } cases[] = {
        {"press and release alone, older form", "\\E[?1000%?%p1%{1}%=%th%el%;", "100", true},
        {"xterm's own", "\\E[?1006;1000%?%p1%{1}%=%th%el%;", "101", false},
        {"every motion asked", "\\E[?1006;1003%?%p1%{1}%=%th%el%;", "101", false},
        {"a text where a number goes", "\\E[?1006;1000%p1%s", "101", false},
        {"something else slipped in", "\\E]2;TITLE\\007\\E[?1000%?%p1%{1}%=%th%el%;", "101", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make_package();
        write_file(dir + "/.entry.src",
                   std::string("varn-mouse|mouse test,\n\tXM=") + c.xm + ",\n\tuse=xterm-256color,\n");
        shell_output("tic -x -o " + dir + "/.terminfo " + dir + "/.entry.src 2>&1");
        std::string script = "trap true INT; echo SHELL-BEFORE; stty -g > .before; TERMINFO=" + dir +
                             "/.terminfo TERM=varn-mouse " LAUNCHER "; echo LAUNCHER-EXIT $?; stty -g > .after; "
                             "sleep 60";
        ASSERT_TRUE(tmux_start(&session, 80, 25, script, dir));
        ASSERT_TRUE(tmux_wait_for(&session, "Written and designed")) << tmux_capture(&session);
        EXPECT_TRUE(poll_until([&] { return tmux_format(&session, FLAGS) == c.flags; }, 5000))
            << tmux_format(&session, FLAGS);
        EXPECT_NE(tmux_format(&session, "#{pane_title}"), "TITLE");
        int row = entry_row(4);
        tmux_send_bytes(&session, c.older_form ? older_click(40, row) : click(40, row));
        expect_terminal_given_back("0", std::string("QUIT by a click, ") + c.what);
        end_session();
    }
}

// Whether the kernel lets a program put bytes into its terminal's input
// (TIOCSTI), as input_test.cpp asks.
static bool kernel_takes_input_back()
{
    if (read_file("/proc/sys/dev/tty/legacy_tiocsti") != "0\n")
        return true;
    std::string status = read_file("/proc/self/status");
    size_t at = status.find("CapEff:");
    return at != std::string::npos && ((std::strtoull(status.c_str() + at + 7, nullptr, 16) >> 21) & 1) != 0;
}

TEST_F(MouseSession, AReportTypedAheadOfAGameNeverReachesItAndTheKeysDo)
{
    if (!kernel_takes_input_back())
        GTEST_SKIP() << "the kernel refuses TIOCSTI: nothing typed ahead is given back to the game";
    // DESIGN MAP chosen by keys, and in the same burst the game's line with
    // reports of both forms among its letters.
    make_package("", true);
    start("MISBEHAVE=read-line ");
    tmux_send_bytes(&session, repeat(DOWN, 3) + "\r" + click(10, 10) + "h" + WHEEL_UP + "i" + older_click(3, 3) +
                                  extended(0, 70, 2, true) + "\r");
    ASSERT_TRUE(child_ran()) << tmux_capture(&session);
    EXPECT_TRUE(poll_until([&] { return read_file(dir + "/.child-line") == "hi"; }, 5000))
        << "the map designer read [" << read_file(dir + "/.child-line") << "]";
    ASSERT_TRUE(tmux_wait_for(&session, "BEGIN NEW GAME")) << tmux_capture(&session);
    quit_and_check("after a game with reports typed ahead");
}
