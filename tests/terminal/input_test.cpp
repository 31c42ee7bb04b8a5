// What the player types, in a real terminal emulator: keys typed ahead for a
// child reach the child, keys that arrive together are each a key, keys
// typed at a screen the player cannot see start nothing, and a screen that
// polls for keys is never held up.
#include "tests/terminal/launcher_session.h"

#include <string>

struct InputSession : LauncherSession {
    // The screen as it stands once it has settled is still the title
    // screen a while later: nothing more was started or moved.
    void expect_title_screen_stays(const std::string& what)
    {
        EXPECT_TRUE(wait_screen(title_screen)) << what << "\n" << tmux_capture(&session);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(visible_screen(settled_screen()), visible_screen(title_screen)) << what << "\n" << tmux_capture(&session);
    }
};

TEST_F(InputSession, ALineTypedAheadIsTheChildsAndTheLauncherLeavesIt)
{
    // The keys that start DESIGN MAP and the line for the program it starts,
    // in one burst, as a fast typist, a paste or a slow link gives them.
    make_package("", true);
    start("MISBEHAVE=read-line ");
    tmux_send_bytes(&session, repeat(DOWN, 3) + "\rhello\r");
    ASSERT_TRUE(child_ran());
    EXPECT_TRUE(poll_until([&] { return read_file(dir + "/.child-line") == "hello"; }, 5000))
        << "the child read [" << read_file(dir + "/.child-line") << "]";
    // Its Enter is gone with it: the menu starts nothing afterwards.
    expect_title_screen_stays("after the child read its line");
    EXPECT_EQ(read_file(dir + "/.child-line"), "hello");
    quit_and_check("after a line typed ahead");
}

TEST_F(InputSession, ALineTypedAheadEndsAsALineForAGameThatReadsLines)
{
    // A game that reads lines in the terminal's own modes (a shell, a text
    // adventure): Enter typed at the launcher must end its line, so CR
    // arrives as NL.
    make_package();
    start("STAND_IN_READS_LINE=1 ");
    tmux_send_bytes(&session, repeat(DOWN, 2) + "\rnorth\r");
    EXPECT_TRUE(tmux_wait_for(&session, "Read line: [north]")) << tmux_capture(&session);
    tmux_send_bytes(&session, "x");
    expect_title_screen_stays("after the game read its line");
    quit_and_check("after a line for a game");
}

TEST_F(InputSession, EscAndEnterInOneWriteAreTwoKeys)
{
    // Sent apart, Esc chooses the entry; sent together it must still do so.
    make_package();
    start();
    tmux_send_bytes(&session, repeat(DOWN, 3));
    ASSERT_TRUE(wait_bar_on(3));
    tmux_send_bytes(&session, "\x1b\r");
    ASSERT_TRUE(tmux_wait_for(&session, "Started as: mapgen.exe")) << tmux_capture(&session);
    tmux_send_keys(&session, "x");
    // The Enter was typed before the map designer started: it does not act
    // after it either.
    expect_title_screen_stays("after the map designer");
    quit_and_check("after Esc and Enter together");
}

TEST_F(InputSession, KeysTypedWhileTheTerminalIsTooSmallStartNothing)
{
    // 80 x 24, the default size of most terminals: one row short.
    make_package();
    std::string script = "trap true INT; echo SHELL-BEFORE; stty -g > .before; " LAUNCHER
                         "; echo LAUNCHER-EXIT $?; stty -g > .after; sleep 60";
    ASSERT_TRUE(tmux_start(&session, 80, 24, script, dir));
    ASSERT_TRUE(poll_until([&] { return tmux_format(&session, "#{alternate_on}") == "1"; }, 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Enter would start BEGIN NEW GAME, four Downs and Enter would quit.
    tmux_send_bytes(&session, "\r");
    tmux_send_bytes(&session, repeat(DOWN, 4) + "\r");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(launcher_running()) << tmux_capture(&session);

    tmux_resize(&session, 80, 25);
    ASSERT_TRUE(tmux_wait_for(&session, "Written and designed")) << tmux_capture(&session);
    title_screen = settled_screen();
    check_title_screen();  // the bar on the first entry
    EXPECT_EQ(tmux_capture(&session).find("Started as"), std::string::npos);
    // Now the screen shows, the next key acts.
    tmux_send_bytes(&session, DOWN);
    EXPECT_TRUE(wait_bar_on(1)) << tmux_capture(&session);
    tmux_send_bytes(&session, UP);
    EXPECT_TRUE(wait_screen(title_screen));
    quit_and_check("after keys typed while too small");
}

// The probe, for a screen that polls.
struct ProbeInput : ::testing::Test {
    TmuxSession session;
    void TearDown() override { tmux_stop(&session); }
};

TEST_F(ProbeInput, AScreenThatPollsIsNeverHeldUp)
{
    // A thousand polls with nothing drawn between them, then a flush after
    // an empty poll: all without a key typed.
    ASSERT_TRUE(tmux_start(&session, 80, 25, PROBE " poll"));
    EXPECT_TRUE(tmux_wait_for(&session, "POLLED 0 KEYS")) << tmux_capture(&session);
    EXPECT_TRUE(tmux_wait_for(&session, "FLUSHED")) << tmux_capture(&session);
    // And a key typed afterwards is read as usual.
    tmux_send_bytes(&session, "a");
    EXPECT_TRUE(tmux_wait_for(&session, "1E61"));
}
