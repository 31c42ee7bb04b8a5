// What the player types, in a real terminal emulator: keys typed ahead for a
// child reach the child, keys that arrive together are each a key, keys
// typed at a screen the player cannot see start nothing, and a screen that
// polls for keys is never held up.
#include "tests/terminal/launcher_session.h"

#include <cstdlib>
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
    make_package("", true);
    start("MISBEHAVE=read-line ");
    tmux_send_bytes(&session, repeat(DOWN, 3));
    ASSERT_TRUE(wait_bar_on(3));
    tmux_send_bytes(&session, "\x1b\r");
    ASSERT_TRUE(child_ran()) << tmux_capture(&session);
    // The Enter was typed before the map designer started: its line ends on
    // it where the kernel lets the launcher give it back, else on the next.
    auto line_read = [&] { return static_cast<bool>(std::ifstream(dir + "/.child-line")); };
    if (!poll_until(line_read, 1000))
        tmux_send_bytes(&session, "\r");
    EXPECT_TRUE(poll_until(line_read, 5000));
    EXPECT_EQ(read_file(dir + "/.child-line"), "");
    // The Enter does not act at the menu after it either.
    expect_title_screen_stays("after the map designer");
    quit_and_check("after Esc and Enter together");
}

// Whether the kernel lets a program put bytes into its terminal's input
// (TIOCSTI): Linux refuses it with dev.tty.legacy_tiocsti off to a program
// without CAP_SYS_ADMIN. The launcher in tmux has this test's capabilities.
static bool kernel_takes_input_back()
{
    if (read_file("/proc/sys/dev/tty/legacy_tiocsti") != "0\n")
        return true;
    std::string status = read_file("/proc/self/status");
    size_t at = status.find("CapEff:");
    return at != std::string::npos && ((std::strtoull(status.c_str() + at + 7, nullptr, 16) >> 21) & 1) != 0;
}

constexpr const char* NO_TIOCSTI =
    "the kernel refuses TIOCSTI (dev.tty.legacy_tiocsti = 0, no CAP_SYS_ADMIN): the launcher drops the bytes "
    "read beyond its last key instead of giving them back";

TEST_F(InputSession, BytesReadBeyondTheLastKeyGoBackToTheChild)
{
    if (!kernel_takes_input_back())
        GTEST_SKIP() << NO_TIOCSTI;
    // A terminal multiplexer holds a lone Esc and sends it with the next key:
    // the launcher reads the arrow's Esc to know where its own Esc ended.
    struct Case {
        const char* label;
        std::string burst;  // at the menu, the bar on DESIGN MAP
        std::string after;  // typed once the map designer runs
    };
    const Case cases[] = {
        {"Esc and an arrow", "\x1b\x1b[B", "\r"},
        {"Esc, an arrow and Enter in one write", "\x1b\x1b[B\r", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        make_package("", true);
        start("MISBEHAVE=read-line ");
        tmux_send_bytes(&session, repeat(DOWN, 3));
        ASSERT_TRUE(wait_bar_on(3));
        tmux_send_bytes(&session, c.burst);
        ASSERT_TRUE(child_ran()) << tmux_capture(&session);
        if (!c.after.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            tmux_send_bytes(&session, c.after);
        }
        EXPECT_TRUE(poll_until([&] { return read_file(dir + "/.child-line") == DOWN; }, 5000))
            << "the map designer read [" << read_file(dir + "/.child-line") << "]";
        expect_title_screen_stays("after the map designer");
        quit_and_check(c.label);
        end_session();
    }
}

TEST_F(InputSession, BytesReadBeyondTheQuitKeyGoBackToTheShell)
{
    if (!kernel_takes_input_back())
        GTEST_SKIP() << NO_TIOCSTI;
    make_package();
    std::string script = "echo SHELL-BEFORE; " LAUNCHER "; echo LAUNCHER-EXIT $?; IFS= read -r line; "
                         "printf %s \"$line\" > .shell-line; sleep 60";
    ASSERT_TRUE(tmux_start(&session, 80, 25, script, dir));
    ASSERT_TRUE(tmux_wait_for(&session, "Written and designed")) << tmux_capture(&session);
    tmux_send_bytes(&session, repeat(DOWN, 4));
    ASSERT_TRUE(wait_bar_on(4));
    // Esc chooses QUIT; the arrow read with it is the shell's.
    tmux_send_bytes(&session, "\x1b\x1b[B");
    ASSERT_TRUE(tmux_wait_for(&session, "LAUNCHER-EXIT 0")) << tmux_capture(&session);
    tmux_send_bytes(&session, "\r");
    EXPECT_TRUE(poll_until([&] { return read_file(dir + "/.shell-line") == DOWN; }, 5000))
        << "the shell read [" << read_file(dir + "/.shell-line") << "]";
}

TEST_F(InputSession, KeysTypedWhileTheTerminalIsTooSmallStartNothing)
{
    // 80 x 24, the default size of most terminals: one row short.
    make_package();
    ASSERT_TRUE(tmux_start(&session, 80, 24, plain_shell(), dir));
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

TEST_F(ProbeInput, AKeyPolledButNotReadGoesToTheProgramStartedNext)
{
    if (!kernel_takes_input_back())
        GTEST_SKIP() << NO_TIOCSTI;
    // The screen starts the program on a key it has only looked at: that
    // key, and what is typed after it, are the program's, in their order.
    std::string dir = temporary_folder();
    ASSERT_TRUE(tmux_start(&session, 80, 25, PROBE " run 'read line; echo \"$line\" > .line'", dir));
    ASSERT_TRUE(tmux_wait_for(&session, "RUN")) << tmux_capture(&session);
    tmux_send_bytes(&session, "x");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    tmux_send_bytes(&session, "yz\r");
    EXPECT_TRUE(tmux_wait_for(&session, "RAN")) << tmux_capture(&session);
    EXPECT_EQ(read_file(dir + "/.line"), "xyz\n");
    shell_output("rm -rf " + dir);
}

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

TEST_F(ProbeInput, AFlushDiscardsAnEscStillWithinItsDelay)
{
    // Pressed while the screen works, the Esc is still undecided when the
    // keys are flushed: it goes with them, and never acts afterwards.
    ASSERT_TRUE(tmux_start(&session, 80, 25, "ESCDELAY=1000 " PROBE " flush"));
    ASSERT_TRUE(tmux_wait_for(&session, "WORKING")) << tmux_capture(&session);
    tmux_send_bytes(&session, "\x1b");
    ASSERT_TRUE(tmux_wait_for(&session, "FLUSHED")) << tmux_capture(&session);
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    tmux_send_bytes(&session, "b");
    EXPECT_TRUE(tmux_wait_for(&session, "3062")) << tmux_capture(&session);
    EXPECT_EQ(tmux_capture(&session).find("011B"), std::string::npos) << tmux_capture(&session);
}

TEST_F(ProbeInput, ALoneEscHoldsUpNoFrameOfAScreenThatPolls)
{
    // A long escape delay, so that the Esc is still undecided while the
    // frames are counted.
    ASSERT_TRUE(tmux_start(&session, 80, 25, "ESCDELAY=4000 " PROBE " animate"));
    ASSERT_TRUE(tmux_wait_for(&session, "FRAME 1")) << tmux_capture(&session);
    auto frame = [&] {
        std::string screen = tmux_capture(&session);
        size_t at = screen.find("FRAME ");
        return at == std::string::npos ? -1 : std::atoi(screen.c_str() + at + 6);
    };
    tmux_send_bytes(&session, "\x1b");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int before = frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    int after = frame();
    std::string screen = tmux_capture(&session);
    EXPECT_EQ(screen.find("001B"), std::string::npos) << "the Esc was decided before its delay\n" << screen;
    // Ten frames in 700 ms at the least (there are about seventy).
    EXPECT_GE(after, before + 10) << "the frames stood still while the Esc waited\n" << screen;
    // Once the delay has passed, a poll decides: the Esc key.
    EXPECT_TRUE(tmux_wait_for(&session, "001B", 10000)) << tmux_capture(&session);
    // The rest of a sequence that comes within the delay still joins it.
    tmux_send_bytes(&session, "\x1b");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    tmux_send_bytes(&session, "[B");
    EXPECT_TRUE(tmux_wait_for(&session, "001B  5000")) << tmux_capture(&session);
    screen = tmux_capture(&session);
    EXPECT_EQ(screen.find("005B"), std::string::npos) << "the sequence fell apart\n" << screen;
    tmux_send_keys(&session, "F10");
    EXPECT_TRUE(tmux_wait_gone(&session, "ANIMATE")) << tmux_capture(&session);
}
