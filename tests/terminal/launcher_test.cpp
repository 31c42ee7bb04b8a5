// The launcher end to end in a real terminal emulator, on a demo-like
// folder, with keys sent as a person types them.
#include "tests/terminal/tmux_session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

struct LauncherSession : ::testing::Test {
    TmuxSession session;
    std::string dir;

    // A package folder: the stand-in under each program's name but those in
    // missing, and a scenario, a map and the saved game.
    void make_package(const std::string& missing = "")
    {
        dir = temporary_folder();
        ASSERT_FALSE(dir.empty());
        for (const char* program : {"varn.exe", "select.exe", "mapgen.exe"}) {
            if (missing.find(program) == std::string::npos)
                shell_output(std::string("cp " STAND_IN " ") + dir + "/" + program);
        }
        shell_output("cd " + dir + " && touch RIVER.SCE siege.sce ISLANDS.MAP oldgame.gme");
    }

    // Starts the launcher in the package; the shell around it records the
    // terminal's modes before and after and the exit status.
    void start(int columns = 80, int rows = 25)
    {
        std::string script = "trap true INT; echo SHELL-BEFORE; stty -g > .before; " LAUNCHER
                             "; echo LAUNCHER-EXIT $?; stty -g > .after; sleep 60";
        ASSERT_TRUE(tmux_start(&session, columns, rows, script, dir));
        ASSERT_TRUE(tmux_wait_for(&session, "BEGIN NEW GAME")) << tmux_capture(&session);
    }

    std::vector<std::vector<ShownCell>> screen() { return parse_screen(tmux_capture(&session, true)); }

    // Whether the bar (white on red) is on the menu's first entry.
    bool bar_on_first_entry()
    {
        auto rows = screen();
        return rows.size() > 10 && rows[10].size() > 54 && rows[10][25].background == 1 &&
               rows[10][54].background == 1 && rows[12][25].background == 4;
    }

    void TearDown() override
    {
        tmux_stop(&session);
        if (!dir.empty())
            shell_output("rm -rf " + dir);
    }
};

TEST_F(LauncherSession, TitleScreenAsAPersonSeesIt)
{
    make_package();
    start();
    auto rows = screen();
    ASSERT_GE(rows.size(), 25u);
    // Title art in light red on rows 0-4, five blanks in front.
    EXPECT_EQ(rows[0][4].glyph, " ");
    EXPECT_EQ(rows[0][5].glyph, "║");
    EXPECT_EQ(rows[0][5].foreground, 9);
    EXPECT_EQ(rows[4][73].glyph, "╝");
    // The menu box, white on blue, with the bar on the first entry.
    EXPECT_EQ(rows[8][24].glyph, "┌");
    EXPECT_EQ(rows[20][55].glyph, "┘");
    EXPECT_EQ(rows[8][24].foreground, 15);
    EXPECT_EQ(rows[8][24].background, 4);
    EXPECT_TRUE(bar_on_first_entry());
    // Credits in bright white and yellow.
    EXPECT_EQ(rows[23][0].foreground, 15);
    EXPECT_EQ(rows[24][0].foreground, 11);
    EXPECT_EQ(tmux_format(&session, "#{alternate_on}#{cursor_flag}"), "10");
}

TEST_F(LauncherSession, PlayScenarioRunsTheGameAndComesBack)
{
    make_package();
    start();
    tmux_send_keys(&session, "Down Enter");
    ASSERT_TRUE(tmux_wait_for(&session, "SELECT SCENARIO"));
    EXPECT_TRUE(tmux_wait_for(&session, "RIVER.SCE"));
    EXPECT_TRUE(tmux_wait_for(&session, "siege.sce"));
    tmux_send_keys(&session, "Down Enter");
    ASSERT_TRUE(tmux_wait_for(&session, "Started as: varn.exe [s] [siege.sce]")) << tmux_capture(&session);
    // The child has the terminal as the launcher found it: cursor shown.
    EXPECT_EQ(tmux_format(&session, "#{cursor_flag}"), "1");
    tmux_send_keys(&session, "x");
    ASSERT_TRUE(tmux_wait_for(&session, "BEGIN NEW GAME"));
    EXPECT_TRUE(bar_on_first_entry());
    EXPECT_EQ(tmux_format(&session, "#{alternate_on}#{cursor_flag}"), "10");
}

TEST_F(LauncherSession, EveryEntryStartsItsProgram)
{
    struct Case {
        const char* keys;
        const char* shows;
    };
    const Case cases[] = {
        {"Enter", "Started as: select.exe"},
        {"Down Down Enter", "Started as: varn.exe [g] [oldgame.gme]"},
        {"Down Down Down Enter", "Started as: mapgen.exe"},
    };
    make_package();
    start();
    for (const Case& c : cases) {
        tmux_send_keys(&session, c.keys);
        EXPECT_TRUE(tmux_wait_for(&session, c.shows)) << c.keys << "\n" << tmux_capture(&session);
        tmux_send_keys(&session, "x");
        if (std::string(c.shows).find("select") != std::string::npos) {
            // After the selection program comes the map picker, then the game.
            ASSERT_TRUE(tmux_wait_for(&session, "SELECT MAP TO USE"));
            tmux_send_keys(&session, "Enter");
            EXPECT_TRUE(tmux_wait_for(&session, "Started as: varn.exe [n] [ISLANDS.MAP]"));
            tmux_send_keys(&session, "x");
        }
        ASSERT_TRUE(tmux_wait_for(&session, "BEGIN NEW GAME")) << c.keys;
        EXPECT_TRUE(bar_on_first_entry()) << c.keys;
    }
}

TEST_F(LauncherSession, MissingProgramScreenThenMenu)
{
    make_package("mapgen.exe");
    start();
    tmux_send_keys(&session, "Down Down Down Enter");
    ASSERT_TRUE(tmux_wait_for(&session, "UNABLE TO FIND OR LOAD PROGRAM"));
    EXPECT_TRUE(tmux_wait_for(&session, "PLEASE INSERT COORECT DISK BEFORE TRYING AGAIN"));
    tmux_send_keys(&session, "x");
    ASSERT_TRUE(tmux_wait_for(&session, "BEGIN NEW GAME"));
    EXPECT_TRUE(bar_on_first_entry());
}

TEST_F(LauncherSession, QuitGivesTheTerminalBack)
{
    make_package();
    start();
    tmux_send_keys(&session, "Down Down Down Down Escape");
    ASSERT_TRUE(tmux_wait_for(&session, "LAUNCHER-EXIT 0")) << tmux_capture(&session);
    EXPECT_TRUE(tmux_wait_for(&session, "SHELL-BEFORE"));
    EXPECT_EQ(tmux_format(&session, "#{alternate_on}#{cursor_flag}"), "01");
    EXPECT_EQ(read_file(dir + "/.before"), read_file(dir + "/.after"));
}
