// The launcher and the ways out of it, in a real terminal emulator: every
// signal that ends a process, stops from outside, children that leave modes
// behind, read the terminal from the background, stop themselves or move
// to a group of their own, a terminal that takes no output, and starts that
// cannot work (no controlling terminal, the background, few descriptors).
#include "tests/terminal/launcher_session.h"

#include <algorithm>
#include <csignal>

struct JobSession : LauncherSession {
    std::string pane_tty() { return tmux_format(&session, "#{pane_tty}"); }

    void signal_launcher(const std::string& signal)
    {
        shell_output("kill -" + signal + " " + launcher_pid());
    }

    // Whether the launcher has ended (its process is gone), polled.
    bool launcher_gone(const std::string& pid, int timeout_ms = 5000)
    {
        return poll_until([&] { return shell_output("kill -0 " + pid + " 2>&1").find("No such") != std::string::npos ||
                                       shell_output("ps -o stat= -p " + pid).empty(); },
                          timeout_ms);
    }

    // Starts script (run by sh in the package) for a start that is refused.
    void start_script(const std::string& script)
    {
        ASSERT_TRUE(tmux_start(&session, 80, 25, script, dir));
    }
};

// The pane's modes a child may leave, as tmux reports them.
static const char MODES[] =
    "mouse #{mouse_any_flag}#{mouse_standard_flag}#{mouse_button_flag}#{mouse_all_flag}#{mouse_sgr_flag}"
    "#{mouse_utf8_flag} wrap #{wrap_flag} origin #{origin_flag} keypad #{keypad_flag}#{keypad_cursor_flag}"
    " insert #{insert_flag} region #{scroll_region_upper}-#{scroll_region_lower}";
static const char MODES_AS_FOUND[] = "mouse 000000 wrap 1 origin 0 keypad 00 insert 0 region 0-24";
// At the menu the mouse is the launcher's own: press and release, extended form.
static const char MODES_AT_MENU[] = "mouse 110010 wrap 1 origin 0 keypad 00 insert 0 region 0-24";

// ------------------------------------------------------------ ending signals

TEST_F(JobSession, EveryEndingSignalAtTheMenuAndInThePickerGivesTheTerminalBack)
{
    struct Ending {
        std::string signal;
        int number;
    };
    const Ending endings[] = {
        {"PIPE", SIGPIPE},     {"USR1", SIGUSR1}, {"USR2", SIGUSR2}, {"ALRM", SIGALRM},   {"VTALRM", SIGVTALRM},
        {"PROF", SIGPROF},     {"XCPU", SIGXCPU}, {"XFSZ", SIGXFSZ}, {"SYS", SIGSYS},     {"TRAP", SIGTRAP},
        {"IO", SIGIO},         {"PWR", SIGPWR},   {"STKFLT", SIGSTKFLT}, {"QUIT", SIGQUIT}, {"SEGV", SIGSEGV},
        {"ABRT", SIGABRT},     {std::to_string(SIGRTMIN), SIGRTMIN}, {std::to_string(SIGRTMAX), SIGRTMAX},
    };
    for (bool picker : {false, true}) {
        for (const Ending& e : endings) {
            std::string what = "SIG" + e.signal + (picker ? " in the picker" : " at the menu");
            make_package();
            start();
            if (picker) {
                tmux_send_bytes(&session, DOWN + "\r");
                ASSERT_TRUE(tmux_wait_for(&session, "siege.sce")) << what;
            }
            signal_launcher(std::to_string(e.number));
            expect_terminal_given_back(std::to_string(128 + e.number), what);
            end_session();
        }
    }
}

// ------------------------------------------------------------ stops

TEST_F(JobSession, ContinuedAfterAnyStopTheLauncherRetakesTheTerminal)
{
    // The launcher stops with the signal sent, so that the shell reports
    // it; all but SIGSTOP are caught, and the terminal is given back first.
    // The shell takes the terminal while the launcher is stopped and leaves
    // it cooked and echoing; on fg the launcher must take its modes again
    // and repaint what the shell wrote over.
    struct Stop {
        const char* signal;
        int number;
    };
    for (const Stop& s : {Stop{"STOP", SIGSTOP}, Stop{"TTIN", SIGTTIN}, Stop{"TTOU", SIGTTOU}, Stop{"TSTP", SIGTSTP}}) {
        const char* stop = s.signal;
        make_package();
        start("", true);
        tmux_send_bytes(&session, DOWN);
        ASSERT_TRUE(wait_bar_on(1));
        std::string moved = settled_screen();
        signal_launcher(stop);
        ASSERT_TRUE(tmux_wait_for(&session, "STOPPED " + std::to_string(128 + s.number))) << stop << "\n"
                                                                                        << tmux_capture(&session);
        if (s.number != SIGSTOP) {
            EXPECT_EQ(tmux_format(&session, "#{alternate_on}#{cursor_flag}"), "01") << stop;
            EXPECT_EQ(read_file(dir + "/.stopped"), read_file(dir + "/.before")) << stop;
        }
        shell_output("stty sane -F " + pane_tty());
        shell_output("printf 'WRITTEN WHILE STOPPED' > " + pane_tty());
        tmux_send_keys(&session, "Enter");
        EXPECT_TRUE(wait_screen(moved)) << stop << "\n" << tmux_capture(&session);
        EXPECT_EQ(tmux_format(&session, "#{alternate_on}#{cursor_flag}"), "10") << stop;
        // Keys arrive as keys again, not as echoed bytes waiting for a line.
        tmux_send_bytes(&session, DOWN);
        EXPECT_TRUE(wait_bar_on(2)) << stop << "\n" << tmux_capture(&session);
        tmux_send_bytes(&session, UP + UP);
        EXPECT_TRUE(wait_screen(title_screen)) << stop;
        quit_and_check(std::string("after SIG") + stop + " and fg");
        end_session();
    }
}

TEST_F(JobSession, EndedWhileStoppedTheLauncherEndsAtOnceInTheBackground)
{
    // A shell's kill of a stopped job sends SIGCONT after the signal: the
    // launcher runs in the background, where the terminal is the shell's.
    // It must end there as the signal asks without touching the terminal (a
    // change of modes from there would stop it again); the shell learns its
    // status when it next looks (fg).
    struct Case {
        const char* signal;
        const char* status;
    };
    for (const Case& c : {Case{"TERM", "143"}, Case{"HUP", "129"}, Case{"SEGV", "139"}}) {
        std::string what = std::string("SIG") + c.signal + " while stopped";
        make_package();
        start("", true);
        tmux_send_keys(&session, "C-z");
        ASSERT_TRUE(tmux_wait_for(&session, "STOPPED")) << what << "\n" << tmux_capture(&session);
        std::string pid = launcher_pid();
        shell_output("kill -" + std::string(c.signal) + " " + pid + "; kill -CONT " + pid);
        EXPECT_TRUE(poll_until([&] { return shell_output("ps -o stat= -p " + pid).substr(0, 1) == "Z"; }, 3000))
            << what << ": " << shell_output("ps -o stat= -p " + pid);
        tmux_send_keys(&session, "Enter");
        expect_terminal_given_back(c.status, what);
        end_session();
    }
}

TEST_F(JobSession, ContinuedInTheBackgroundWithAChildTheJobStopsAgain)
{
    // Ctrl-Z during a game, then bg (SIGCONT to the launcher's group while
    // the shell keeps the terminal): the job stops again, the game not
    // continued behind the shell's back and the terminal not taken from
    // it, until fg brings both back.
    make_package();
    write_file(dir + "/mapgen.exe", "#!/bin/sh\necho WORKING\nsleep 1\necho DONE > .child-done\n");
    shell_output("chmod +x " + dir + "/mapgen.exe");
    start("", true);
    tmux_send_bytes(&session, repeat(DOWN, 3) + "\r");
    ASSERT_TRUE(tmux_wait_for(&session, "WORKING")) << tmux_capture(&session);
    tmux_send_keys(&session, "C-z");
    ASSERT_TRUE(tmux_wait_for(&session, "STOPPED")) << tmux_capture(&session);
    std::string pid = launcher_pid();
    shell_output("kill -CONT " + pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_TRUE(read_file(dir + "/.child-done").empty()) << "the game went on in the background";
    EXPECT_TRUE(poll_until([&] { return shell_output("ps -o stat= -p " + pid).substr(0, 1) == "T"; }, 3000))
        << shell_output("ps -o stat= -p " + pid);
    EXPECT_EQ(tmux_format(&session, "#{alternate_on}#{cursor_flag}"), "01");
    // The shell still has the terminal: its read takes the line, then fg.
    tmux_send_keys(&session, "Enter");
    EXPECT_TRUE(poll_until([&] { return !read_file(dir + "/.child-done").empty(); }, 5000));
    EXPECT_TRUE(wait_screen(title_screen)) << tmux_capture(&session);
    quit_and_check("after bg and fg while a game ran");
}

TEST_F(JobSession, KilledWhileStoppedWithAChildTheJobEndsAsOne)
{
    // The shell's kill of the stopped job (the signal, then SIGCONT) ends
    // the game and the launcher together, without either touching the
    // terminal the shell holds.
    make_package();
    start("", true);
    tmux_send_bytes(&session, repeat(DOWN, 3) + "\r");
    ASSERT_TRUE(tmux_wait_for(&session, "Started as: mapgen.exe")) << tmux_capture(&session);
    std::string pid = launcher_pid();
    std::string child = shell_output("pgrep -P " + pid);
    while (!child.empty() && child.back() == '\n')
        child.pop_back();
    ASSERT_FALSE(child.empty());
    tmux_send_keys(&session, "C-z");
    ASSERT_TRUE(tmux_wait_for(&session, "STOPPED")) << tmux_capture(&session);
    shell_output("kill -TERM " + pid + "; kill -CONT " + pid);
    // Ended: a zombie until the shell reaps it, or already reaped.
    EXPECT_TRUE(poll_until(
        [&] {
            std::string state = shell_output("ps -o stat= -p " + pid);
            return state.empty() || state[0] == 'Z';
        },
        3000))
        << shell_output("ps -o stat= -p " + pid);
    EXPECT_TRUE(launcher_gone(child, 3000)) << shell_output("ps -o stat= -p " + child);
    tmux_send_keys(&session, "Enter");
    expect_terminal_given_back("143", "SIGTERM to a job stopped with a game");
}

// ------------------------------------------------------------ children's modes

TEST_F(JobSession, ModesAChildLeavesArePutBackAtTheMenuAndAfterQuit)
{
    for (const char* behaviour : {"mouse", "no-wrap", "origin", "keypad", "insert", "region", "every-mode"}) {
        make_package("", true);
        start(std::string("MISBEHAVE=") + behaviour + " ");
        tmux_send_bytes(&session, repeat(DOWN, 3) + "\r");
        ASSERT_TRUE(child_ran()) << behaviour;
        EXPECT_TRUE(wait_screen(title_screen)) << behaviour << "\n" << tmux_capture(&session);
        EXPECT_EQ(tmux_format(&session, MODES), MODES_AT_MENU) << behaviour << " at the menu";
        quit_and_check(std::string("after the child that left ") + behaviour);
        EXPECT_EQ(tmux_format(&session, MODES), MODES_AS_FOUND) << behaviour << " after QUIT";
        end_session();
    }
}

TEST_F(JobSession, BracketedPasteAChildLeavesIsPutBack)
{
    // tmux brackets a paste only for a program that asked for it: after
    // QUIT, text pasted at the shell arrives (and echoes) bare.
    for (const char* behaviour : {"paste", "every-mode"}) {
        make_package("", true);
        start(std::string("MISBEHAVE=") + behaviour + " ");
        tmux_send_bytes(&session, repeat(DOWN, 3) + "\r");
        ASSERT_TRUE(child_ran()) << behaviour;
        EXPECT_TRUE(wait_screen(title_screen)) << behaviour;
        quit_and_check(behaviour);
        write_file(dir + "/.paste", "PASTED-TEXT");
        shell_output("tmux -L " + session.socket + " load-buffer -b text " + dir +
                     "/.paste \\; paste-buffer -p -b text -d -t 0");
        ASSERT_TRUE(tmux_wait_for(&session, "PASTED-TEXT")) << behaviour;
        EXPECT_EQ(tmux_capture(&session).find("200~"), std::string::npos) << behaviour << "\n"
                                                                           << tmux_capture(&session);
        end_session();
    }
}

// ------------------------------------------------------------ children as jobs

TEST_F(JobSession, ALeftoverReadingTheTerminalTakesNoKeysFromTheMenu)
{
    for (const char* behaviour : {"reader", "late-reader"}) {
        make_package("", true);
        start(std::string("MISBEHAVE=") + behaviour + " ");
        tmux_send_bytes(&session, repeat(DOWN, 3) + "\r");
        ASSERT_TRUE(child_ran()) << behaviour;
        EXPECT_TRUE(wait_screen(title_screen)) << behaviour << "\n" << tmux_capture(&session);
        // Past the late reader's first read.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        for (int entry = 1; entry <= 4; ++entry) {
            tmux_send_bytes(&session, DOWN);
            ASSERT_TRUE(wait_bar_on(entry)) << behaviour << " entry " << entry << "\n" << tmux_capture(&session);
        }
        tmux_send_bytes(&session, repeat(UP, 4));
        EXPECT_TRUE(wait_screen(title_screen)) << behaviour;
        EXPECT_EQ(read_file(dir + "/.stolen"), "") << behaviour;
        quit_and_check(std::string("after the child that left a ") + behaviour);
        EXPECT_EQ(read_file(dir + "/.stolen"), "") << behaviour;
        end_session();
    }
}

TEST_F(JobSession, CtrlCAndCtrlBackslashEndTheChildAlone)
{
    for (const char* byte : {"\x03", "\x1c"}) {
        make_package();
        start();
        tmux_send_bytes(&session, repeat(DOWN, 3) + "\r");
        ASSERT_TRUE(tmux_wait_for(&session, "Started as: mapgen.exe")) << tmux_capture(&session);
        tmux_send_bytes(&session, byte);
        EXPECT_TRUE(wait_screen(title_screen)) << tmux_capture(&session);
        ASSERT_TRUE(launcher_running());
        quit_and_check(byte[0] == 0x03 ? "after Ctrl-C in a child" : "after Ctrl-\\ in a child");
        end_session();
    }
}

TEST_F(JobSession, AChildInAGroupOfItsOwnGetsItsKeys)
{
    make_package("", true);
    start("MISBEHAVE=own-group ");
    tmux_send_bytes(&session, repeat(DOWN, 3) + "\r");
    ASSERT_TRUE(tmux_wait_for(&session, "WAITING FOR A KEY")) << tmux_capture(&session);
    tmux_send_keys(&session, "x");
    EXPECT_TRUE(wait_screen(title_screen)) << tmux_capture(&session);
    // And Ctrl-C at the menu still ends the launcher.
    tmux_send_keys(&session, "C-c");
    expect_terminal_given_back("130", "Ctrl-C after a child in a group of its own");
}

TEST_F(JobSession, AChildThatStopsItselfStopsTheLauncherWithIt)
{
    // Under a shell with job control the two stop as one job and fg
    // continues both; without one nobody could continue them, so the child
    // goes on at once.
    for (bool job_control : {true, false}) {
        make_package("", true);
        start("MISBEHAVE=stop-self ", job_control);
        tmux_send_bytes(&session, repeat(DOWN, 3) + "\r");
        ASSERT_TRUE(child_ran());
        if (job_control) {
            ASSERT_TRUE(tmux_wait_for(&session, "STOPPED")) << tmux_capture(&session);
            // The shell has its own modes, screen and cursor while the job
            // is stopped.
            EXPECT_EQ(read_file(dir + "/.stopped"), read_file(dir + "/.before"));
            EXPECT_EQ(tmux_format(&session, "#{alternate_on}#{cursor_flag}"), "01");
            EXPECT_NE(tmux_capture(&session).find("SHELL-BEFORE"), std::string::npos) << tmux_capture(&session);
            tmux_send_keys(&session, "Enter");
        }
        ASSERT_TRUE(tmux_wait_for(&session, "WAITING FOR A KEY")) << job_control << "\n" << tmux_capture(&session);
        // The child goes on on the alternate screen, where it ran.
        EXPECT_EQ(tmux_format(&session, "#{alternate_on}"), "1") << job_control;
        tmux_send_keys(&session, "x");
        EXPECT_TRUE(wait_screen(title_screen)) << job_control << "\n" << tmux_capture(&session);
        quit_and_check(job_control ? "stopped itself under job control" : "stopped itself");
        end_session();
    }
}

TEST_F(JobSession, AStopSentToTheLauncherWhileAChildRunsLeavesBothRunning)
{
    // Ctrl-Z reaches the child's group; a stop signal the launcher gets
    // while the child holds the terminal came from outside. Stopped alone,
    // the launcher would leave the child reading the shell's keys.
    for (const char* stop : {"TSTP", "TTIN", "TTOU"}) {
        make_package();
        start("", true);
        tmux_send_bytes(&session, repeat(DOWN, 3) + "\r");
        ASSERT_TRUE(tmux_wait_for(&session, "Started as: mapgen.exe")) << stop << "\n" << tmux_capture(&session);
        std::string pid = launcher_pid();
        signal_launcher(stop);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_NE(shell_output("ps -o stat= -p " + pid).substr(0, 1), "T") << stop;
        EXPECT_EQ(tmux_capture(&session).find("STOPPED"), std::string::npos) << stop << "\n"
                                                                             << tmux_capture(&session);
        // The child still has its key, and the launcher the menu after.
        tmux_send_keys(&session, "x");
        EXPECT_TRUE(wait_screen(title_screen)) << stop << "\n" << tmux_capture(&session);
        tmux_send_bytes(&session, DOWN);
        EXPECT_TRUE(wait_bar_on(1)) << stop << "\n" << tmux_capture(&session);
        end_session();
    }
}

// ------------------------------------------------------------ blocked output

TEST_F(JobSession, EndingSignalsEndTheLauncherWhileTheTerminalTakesNoOutput)
{
    // Output is stopped on the pane's terminal (as a stalled link or a
    // flow stop would); a key makes the launcher repaint, and the write
    // waits. The launcher must still end, with the status of the signal
    // and the terminal's modes back.
    struct Case {
        const char* signal;
        int count;
        const char* status;
    };
    const Case cases[] = {{"TERM", 1, "143"}, {"TERM", 2, "143"}, {"HUP", 1, "129"}, {"INT", 2, "130"}};
    const std::string flow =
        "perl -MPOSIX -e 'open(my $t, \"+<\", $ARGV[0]) or die; "
        "POSIX::tcflow(fileno($t), $ARGV[1] eq \"off\" ? POSIX::TCOOFF() : POSIX::TCOON()) or die' ";
    for (const Case& c : cases) {
        std::string what = std::to_string(c.count) + " SIG" + c.signal;
        make_package();
        start();
        std::string pid = launcher_pid();
        std::string tty = pane_tty();
        shell_output(flow + tty + " " + "off");
        tmux_send_bytes(&session, repeat(DOWN, 3));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        for (int i = 0; i < c.count; ++i)
            shell_output(std::string("kill -") + c.signal + " " + pid + " 2>/dev/null");
        EXPECT_TRUE(launcher_gone(pid)) << what;
        shell_output(flow + tty + " " + "on");
        // The launcher could not leave its screen: the shell writes on it,
        // where the cursor was, wrapping at the edge.
        auto status_shown = [&] {
            std::string text = tmux_capture(&session);
            text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
            return text.find(std::string("LAUNCHER-EXIT ") + c.status) != std::string::npos;
        };
        ASSERT_TRUE(poll_until(status_shown, 5000)) << what << "\n" << tmux_capture(&session);
        for (int i = 0; i < 100 && read_file(dir + "/.after").empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(read_file(dir + "/.before"), read_file(dir + "/.after")) << what;
        end_session();
    }
}

TEST_F(JobSession, AnEndingSignalSentDuringAGameEndsTheGameAndTheLauncher)
{
    // Sent from outside (what is typed goes to the game's group): the job
    // is to end, the game with it, and the terminal comes back at once. The
    // game ignores hang-ups, so it is the group's SIGTERM that ends it.
    const std::pair<const char*, int> signals[] = {{"TERM", SIGTERM}, {"USR1", SIGUSR1}, {"USR2", SIGUSR2},
                                                   {"ALRM", SIGALRM}, {"INT", SIGINT},   {"QUIT", SIGQUIT}};
    for (const auto& [name, number] : signals) {
        std::string what = std::string("SIG") + name + " during a game";
        make_package("", true);
        start("MISBEHAVE=ignore-hangup ");
        tmux_send_bytes(&session, repeat(DOWN, 3) + "\r");
        ASSERT_TRUE(tmux_wait_for(&session, "IGNORING HANG-UPS")) << what << "\n" << tmux_capture(&session);
        std::string game = read_file(dir + "/.game");
        ASSERT_FALSE(game.empty()) << what;
        std::string pid = launcher_pid();
        signal_launcher(name);
        EXPECT_TRUE(launcher_gone(pid)) << what;
        EXPECT_TRUE(launcher_gone(game)) << what << ": the game";
        expect_terminal_given_back(std::to_string(128 + number), what);
        end_session();
    }
}

// ------------------------------------------------------------ starts

TEST_F(JobSession, ABlockedSignalMaskFromTheParentIsCleared)
{
    make_package();
    start("perl -MPOSIX -e 'sigprocmask(SIG_BLOCK, POSIX::SigSet->new(@ARGV[0..3])); exec $ARGV[4]' " +
          std::to_string(SIGINT) + " " + std::to_string(SIGTERM) + " " + std::to_string(SIGWINCH) + " " +
          std::to_string(SIGTSTP) + " ");
    tmux_resize(&session, 40, 10);
    EXPECT_TRUE(tmux_wait_for(&session, "Enlarge the")) << tmux_capture(&session);
    tmux_resize(&session, 80, 25);
    EXPECT_TRUE(wait_screen(title_screen)) << tmux_capture(&session);
    tmux_send_keys(&session, "C-c");
    expect_terminal_given_back("130", "Ctrl-C with the mask blocked at start");
}

TEST_F(JobSession, StartsThatCannotWorkAreRefusedInOneLine)
{
    struct Case {
        const char* what;
        std::string script;  // runs LAUNCHER, its standard error to .err
        const char* message;
    };
    const std::string launcher = std::string(LAUNCHER) + " 2> .err";
    const Case cases[] = {
        {"no controlling terminal", "setsid -w " + launcher, "no controlling terminal"},
        {"started in the background", "set -m; " + launcher + " & wait $!",
         "not in the terminal's foreground (started in the background?)"},
        {"five descriptors", "prlimit --nofile=5 " + launcher, "too many open files"},
        {"four descriptors", "prlimit --nofile=4 " + launcher, "too many open files"},
    };
    for (const Case& c : cases) {
        make_package();
        start_script(c.script + "; echo LAUNCHER-EXIT $?; sleep 60");
        ASSERT_TRUE(tmux_wait_for(&session, "LAUNCHER-EXIT 1")) << c.what << "\n" << tmux_capture(&session);
        EXPECT_EQ(read_file(dir + "/.err"), program_name() + ": " + c.message + "\n") << c.what;
        end_session();
    }
    // Seven are enough to play: the menu, a game and back.
    make_package();
    start("prlimit --nofile=7 ");
    tmux_send_bytes(&session, DOWN + "\r");
    ASSERT_TRUE(tmux_wait_for(&session, "siege.sce")) << tmux_capture(&session);
    tmux_send_bytes(&session, "\r");
    EXPECT_TRUE(tmux_wait_for(&session, "Started as: varn.exe [s] [RIVER.SCE]")) << tmux_capture(&session);
    tmux_send_keys(&session, "x");
    EXPECT_TRUE(wait_screen(title_screen)) << tmux_capture(&session);
    quit_and_check("seven descriptors");
}
