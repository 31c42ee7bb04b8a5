// The launcher in a real xterm on a virtual X display (Xvfb), for what only
// xterm itself shows: its window title, which the terminal's own smcup and
// rmcup push and pop on its title stack. Keys are typed with xdotool through
// the X server's test extension, the pointer on the window (there is no
// window manager to give it the focus; xterm takes no sent events without
// giving up its title operations), the title read back from its window.
#include "tests/terminal/launcher_session.h"

#include <string>

struct XtermSession : ::testing::Test {
    std::string dir;
    std::string display;
    std::string xvfb_pid;
    std::string xterm_pid;
    std::string window;

    std::string x(const std::string& command) { return shell_output("DISPLAY=" + display + " " + command + " 2>/dev/null"); }

    static std::string line_of(std::string text)
    {
        while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
            text.pop_back();
        return text;
    }

    // A display of its own and a package whose map designer sets the window
    // title to GAME 1, GAME 2, ... and ends at once (or, misbehaving, is
    // the misbehaving child).
    void SetUp() override
    {
        if (line_of(shell_output("for p in Xvfb xterm xdotool; do command -v $p; done | wc -l")) != "3")
            GTEST_SKIP() << "xterm, Xvfb or xdotool missing (scripts/setup.sh installs them)";
        dir = temporary_folder();
        ASSERT_FALSE(dir.empty());
        shell_output("cp " STAND_IN " " + dir + "/varn.exe; cp " STAND_IN " " + dir + "/select.exe");
        write_file(dir + "/mapgen.exe", "#!/bin/sh\nn=$(cat .games 2>/dev/null || echo 0); n=$((n+1))\n"
                                        "printf '\\033]2;GAME %s\\007' \"$n\"; echo $n > .games\n");
        shell_output("chmod +x " + dir + "/mapgen.exe");
        xvfb_pid = line_of(shell_output("cd " + dir + " && { Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 "
                                        "3>.display >/dev/null 2>&1 & echo $!; }"));
        ASSERT_TRUE(poll_until([&] { return !line_of(read_file(dir + "/.display")).empty(); }, 10000));
        display = ":" + line_of(read_file(dir + "/.display"));
    }

    // An xterm titled XTERM-OWN-TITLE running the launcher (with prefix,
    // under a shell with job control that brings a stopped job back at
    // once), its status then in .exit.
    void start(const std::string& prefix = "")
    {
        xterm_pid = line_of(x("sh -c 'cd " + dir + " && { xterm -T XTERM-OWN-TITLE -geometry 80x25 -e sh -c \"set -m; " +
                              prefix + LAUNCHER "; s=\\$?; if [ \\$s -gt 128 ]; then fg; s=\\$?; fi; echo \\$s > .exit; sleep 60\" "
                              ">/dev/null 2>&1 & echo $!; }'"));
        ASSERT_TRUE(poll_until([&] { return !(window = line_of(x("xdotool search --name XTERM-OWN-TITLE"))).empty(); },
                               10000));
        // The launcher has the terminal a moment after it starts.
        ASSERT_TRUE(poll_until([&] { return !line_of(shell_output("pgrep -f '^" LAUNCHER "'")).empty(); }, 10000));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }

    void TearDown() override
    {
        for (const std::string& pid : {xterm_pid, xvfb_pid}) {
            if (!pid.empty())
                shell_output("kill " + pid + " 2>/dev/null; for i in 1 2 3 4 5 6 7 8 9 10; do kill -0 " + pid +
                             " 2>/dev/null || break; sleep 0.1; done; kill -9 " + pid + " 2>/dev/null");
        }
        if (!dir.empty())
            shell_output("rm -rf " + dir);
    }

    void keys(const std::string& names) { x("xdotool mousemove --window " + window + " 20 20 key " + names); }
    std::string title() { return line_of(x("xdotool getwindowname " + window)); }
};

TEST_F(XtermSession, TheTitleTwoGamesSetGoesWithEachAndTheShellGetsItsOwnBack)
{
    start();
    for (int game = 1; game <= 2; ++game) {
        keys("Down Down Down Return");
        ASSERT_TRUE(poll_until([&] { return line_of(read_file(dir + "/.games")) == std::to_string(game); }, 10000))
            << "game " << game;
        EXPECT_TRUE(poll_until([&] { return title() == "XTERM-OWN-TITLE"; }, 5000))
            << "the menu after game " << game << ": " << title();
    }
    keys("Down Down Down Down Return");
    ASSERT_TRUE(poll_until([&] { return line_of(read_file(dir + "/.exit")) == "0"; }, 10000));
    EXPECT_EQ(title(), "XTERM-OWN-TITLE") << "after QUIT";
}

TEST_F(XtermSession, AStoppedGameContinuedFindsItsCursorWhereItLeftIt)
{
    // Leaving the alternate screen for the shell moves xterm's cursor to
    // the shell's; the game, continued, asks where it stands: on its
    // second row, after AB.
    shell_output("cp " MISBEHAVING_CHILD " " + dir + "/mapgen.exe");
    start("MISBEHAVE=stop-and-report ");
    keys("Down Down Down Return");
    ASSERT_TRUE(poll_until([&] { return !read_file(dir + "/.cursor").empty(); }, 10000));
    EXPECT_EQ(read_file(dir + "/.cursor"), "[2;3R");
    keys("Down Down Down Down Return");
    EXPECT_TRUE(poll_until([&] { return line_of(read_file(dir + "/.exit")) == "0"; }, 10000));
}
