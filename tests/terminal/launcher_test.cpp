// The launcher end to end in a real terminal emulator, on a demo-like
// folder, with keys sent as a person types them.
#include "tests/terminal/launcher_session.h"

TEST_F(LauncherSession, TitleScreenAsAPersonSeesIt)
{
    make_package();
    start();  // checks the title screen's cells and colours
    auto rows = parse_screen(title_screen);
    EXPECT_EQ(rows[0][4].glyph, " ");  // five blanks before the title art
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
    EXPECT_TRUE(bar_on_entry(screen(), 0));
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
        EXPECT_TRUE(bar_on_entry(screen(), 0)) << c.keys;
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
    EXPECT_TRUE(bar_on_entry(screen(), 0));
}

TEST_F(LauncherSession, QuitGivesTheTerminalBack)
{
    make_package();
    start();
    tmux_send_keys(&session, "Down Down Down Down Escape");
    expect_terminal_given_back("0", "Esc on QUIT");
}

// The terminal's cursor, hidden, stands on what the player is on, so that a
// screen reader following it reads the entry, the name or the message.
TEST_F(LauncherSession, TheCursorStandsOnTheFocusOfEachScreen)
{
    struct Step {
        const char* keys;
        const char* shows;
        const char* cursor;  // column,row on the terminal
    };
    const Step steps[] = {
        {"", "BEGIN NEW GAME", "25,10"},                             // the bar's first cell
        {"Down", "PLAY SCENARIO", "25,12"},                          // the bar moved
        {"Enter", "SELECT SCENARIO", "10,5"},                        // the highlighted name
        {"Down", "siege.sce", "10,6"},                               // the next name
        {"Enter", "Started as: varn.exe", nullptr},                  // the game's own
        {"x", "BEGIN NEW GAME", "25,10"},                            // back on the first entry
        {"Down Down Down Enter", "UNABLE TO FIND OR LOAD", "0,1"},   // the message's first letter
        {"x", "BEGIN NEW GAME", "25,10"},
        {"Enter", "Started as: select.exe", nullptr},
        {"x", "PLEASE INSERT DISK WITH MAPS", "10,5"},               // the prompt's first letter
    };
    make_package("mapgen.exe", false, {"RIVER.SCE", "siege.sce", "oldgame.gme"});
    start();
    for (const Step& step : steps) {
        if (*step.keys != 0)
            tmux_send_keys(&session, step.keys);
        ASSERT_TRUE(tmux_wait_for(&session, step.shows)) << step.keys << "\n" << tmux_capture(&session);
        if (step.cursor == nullptr)
            continue;
        EXPECT_TRUE(poll_until([&] { return tmux_format(&session, "#{cursor_x},#{cursor_y}") == step.cursor; }, 2000))
            << step.shows << ": " << tmux_format(&session, "#{cursor_x},#{cursor_y}");
        EXPECT_EQ(tmux_format(&session, "#{cursor_flag}"), "0") << step.shows;
    }
}
