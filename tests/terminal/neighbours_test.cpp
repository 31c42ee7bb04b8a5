// The launcher among the processes around it, in a real terminal emulator:
// stopped and continued from outside during a game, started by a script, its
// parent killed, a fault or a hang-up during a game, what a game leaves
// writing, the streams it is given, a signal during a slow start, a folder it
// cannot read, and the signals a screen of the toolkit finds after closing
// the console. Each is checked from outside: the terminal's modes (stty),
// its foreground group, the alternate-screen and cursor flags, and which
// processes are left. The launcher is started from a shell with job
// control, as a person's, and from a script of its own.
#include "tests/terminal/launcher_session.h"

#include <csignal>

struct Neighbours : LauncherSession {
    std::string pane_tty() { return tmux_format(&session, "#{pane_tty}"); }

    static std::string trimmed(std::string text)
    {
        while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
            text.pop_back();
        while (!text.empty() && text.front() == ' ')
            text.erase(text.begin());
        return text;
    }

    // The game the launcher runs, by its name.
    std::string child_pid(const std::string& launcher, const std::string& name = "mapgen.exe")
    {
        return trimmed(shell_output("pgrep -o -x -P " + launcher + " " + name));
    }

    // The process group in the foreground of the pane's terminal.
    std::string foreground_group() { return trimmed(shell_output("ps -o tpgid= -p " + session.leader)); }

    std::string state(const std::string& pid) { return trimmed(shell_output("ps -o stat= -p " + pid)).substr(0, 1); }

    // Whether the process has ended (gone, or a zombie nobody reaped yet).
    bool gone(const std::string& pid, int timeout_ms = 5000)
    {
        return poll_until([&] { std::string s = state(pid); return s.empty() || s == "Z"; }, timeout_ms);
    }

    std::string modes_now() { return shell_output("stty -g -F " + pane_tty()); }
};

// How the launcher is started: from a shell with job control, or by a
// script of its own under it.
struct Start {
    const char* what;
    bool from_script;
};
static const Start STARTS[] = {{"from the shell", false}, {"from a script", true}};

// ------------------------------------------------------------ stops

TEST_F(Neighbours, StoppedFromOutsideDuringAGameTheGameGetsTheTerminalBackWhenContinued)
{
    // SIGSTOP reaches the launcher alone: its shell takes the terminal (from
    // the shell) or the game keeps it (from a script, whose shell sees no
    // stopped job). Continued in the foreground, the launcher hands the
    // terminal to the game again: Ctrl-C reaches the game, not the
    // launcher's group.
    struct Case {
        const char* what;
        bool from_script;
        bool continue_first;  // kill -CONT before the shell's fg
    };
    // The game does not read the terminal meanwhile: a reader left in the
    // background takes the shell's next key (seen, and left as it is).
    const Case cases[] = {{"STOP, fg", false, false}, {"STOP, CONT, fg", false, true}, {"STOP, CONT from a script", true, true}};
    for (const Case& c : cases) {
        make_package();
        write_file(dir + "/mapgen.exe", "#!/bin/sh\necho GAME-RUNNING\nexec sleep 30\n");
        shell_output("chmod +x " + dir + "/mapgen.exe");
        start("", true, c.from_script, !c.from_script);
        tmux_send_bytes(&session, repeat(DOWN, 3) + "\r");
        ASSERT_TRUE(tmux_wait_for(&session, "GAME-RUNNING")) << c.what << "\n" << tmux_capture(&session);
        std::string launcher = launcher_pid();
        std::string game = child_pid(launcher, "sleep");
        ASSERT_FALSE(game.empty()) << c.what;
        shell_output("kill -STOP " + launcher);
        if (!c.from_script) {
            ASSERT_TRUE(tmux_wait_for(&session, "STOPPED 147")) << c.what << "\n" << tmux_capture(&session);
        }
        if (c.continue_first)
            shell_output("kill -CONT " + launcher);
        if (!c.from_script) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            // Continued in the background, the launcher leaves the shell
            // its terminal.
            EXPECT_NE(foreground_group(), game) << c.what;
            tmux_send_keys(&session, "Enter");
        }
        EXPECT_TRUE(poll_until([&] { return foreground_group() == game; }, 5000))
            << c.what << ": foreground " << foreground_group() << ", game " << game;
        tmux_send_keys(&session, "C-c");
        EXPECT_TRUE(gone(game)) << c.what;
        EXPECT_TRUE(wait_screen(title_screen)) << c.what << "\n" << tmux_capture(&session);
        quit_and_check(c.what);
        end_session();
    }
}

TEST_F(Neighbours, AStopDuringAGameStartedByAScriptStopsTheScriptToo)
{
    // Ctrl-Z, or a game that stops itself: the launcher stops its whole
    // process group, as Ctrl-Z at the menu does, so the shell above the
    // script sees a stopped job and takes the terminal; fg brings back the
    // game in the foreground, with its modes.
    for (bool stops_itself : {false, true}) {
        std::string what = stops_itself ? "a game that stops itself" : "Ctrl-Z";
        make_package("", stops_itself);
        start(stops_itself ? "MISBEHAVE=stop-self " : "", true, true);
        tmux_send_bytes(&session, repeat(DOWN, 3) + "\r");
        if (stops_itself) {
            ASSERT_TRUE(child_ran()) << what;
        } else {
            ASSERT_TRUE(tmux_wait_for(&session, "Started as: mapgen.exe")) << what << "\n" << tmux_capture(&session);
        }
        std::string launcher = launcher_pid();
        std::string script = trimmed(shell_output("ps -o ppid= -p " + launcher));
        std::string game = child_pid(launcher);
        if (!stops_itself)
            tmux_send_keys(&session, "C-z");
        ASSERT_TRUE(tmux_wait_for(&session, "STOPPED")) << what << "\n" << tmux_capture(&session);
        EXPECT_EQ(state(script), "T") << what << ": the script";
        EXPECT_EQ(state(launcher), "T") << what;
        EXPECT_EQ(tmux_format(&session, "#{alternate_on}#{cursor_flag}"), "01") << what;
        EXPECT_EQ(read_file(dir + "/.stopped"), read_file(dir + "/.before")) << what;
        tmux_send_keys(&session, "Enter");
        EXPECT_TRUE(poll_until([&] { return foreground_group() == game; }, 5000)) << what;
        if (stops_itself) {
            ASSERT_TRUE(tmux_wait_for(&session, "WAITING FOR A KEY")) << tmux_capture(&session);
        }
        // The game's modes are back: one key, no Enter, ends it.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        tmux_send_keys(&session, "x");
        EXPECT_TRUE(wait_screen(title_screen)) << what << "\n" << tmux_capture(&session);
        quit_and_check(what + " from a script");
        end_session();
    }
}

TEST_F(Neighbours, TwoStopsInOneSessionEachGiveTheShellItsScreen)
{
    make_package();
    std::string round = "stty -g > .stopped$n; echo STOPPED-$n; stty \"$(cat .before)\"; read line; fg; ";
    std::string script = "set -m; echo SHELL-BEFORE; stty -g > .before; " LAUNCHER "; ";
    for (const char* n : {"1", "2"})
        script += "n=" + std::string(n) + "; " + round;
    script += "echo LAUNCHER-EXIT $?; stty -g > .after; sleep 60";
    ASSERT_TRUE(tmux_start(&session, 80, 25, script, dir));
    ASSERT_TRUE(tmux_wait_for(&session, "Written and designed"));
    title_screen = settled_screen();
    for (const char* n : {"1", "2"}) {
        tmux_send_keys(&session, "C-z");
        ASSERT_TRUE(tmux_wait_for(&session, std::string("STOPPED-") + n)) << n << "\n" << tmux_capture(&session);
        EXPECT_EQ(tmux_format(&session, "#{alternate_on}#{cursor_flag}"), "01") << "stop " << n;
        EXPECT_EQ(read_file(dir + "/.stopped" + n), read_file(dir + "/.before")) << "stop " << n;
        tmux_send_keys(&session, "Enter");
        EXPECT_TRUE(wait_screen(title_screen)) << "after stop " << n << "\n" << tmux_capture(&session);
    }
    quit_and_check("after two stops");
}

// ------------------------------------------------------------ ends

TEST_F(Neighbours, ItsParentKilledTheLauncherGivesTheScreenBackAndEnds)
{
    // sh -c "varn-launcher; :" with the sh killed: under a shell with job
    // control the shell takes the terminal back at once, and the launcher
    // must leave its screen from the background; under a plain script the
    // launcher keeps the foreground.
    for (bool job_control : {true, false}) {
        std::string what = job_control ? "under a shell with job control" : "under a script";
        make_package();
        start("", job_control, true, false);
        std::string launcher = launcher_pid();
        std::string script = trimmed(shell_output("ps -o ppid= -p " + launcher));
        shell_output("kill -KILL " + script);
        EXPECT_TRUE(gone(launcher)) << what;
        EXPECT_TRUE(poll_until([&] { return tmux_format(&session, "#{alternate_on}#{cursor_flag}") == "01"; }, 3000))
            << what << ": " << tmux_format(&session, "#{alternate_on}#{cursor_flag}");
        std::string before = read_file(dir + "/.before");
        EXPECT_TRUE(poll_until([&] { return modes_now() == before; }, 3000)) << what << ": " << modes_now();
        // The shell's own screen is back.
        EXPECT_TRUE(tmux_wait_for(&session, "SHELL-BEFORE")) << what << "\n" << tmux_capture(&session);
        end_session();
    }
}

TEST_F(Neighbours, AFaultDuringAGameEndsTheGameAndGivesTheTerminalBack)
{
    for (const Start& s : STARTS) {
        for (int fault : {SIGSEGV, SIGABRT}) {
            std::string what = std::string(s.what) + ", signal " + std::to_string(fault);
            make_package();
            start("", true, s.from_script, false);
            tmux_send_bytes(&session, repeat(DOWN, 3) + "\r");
            ASSERT_TRUE(tmux_wait_for(&session, "Started as: mapgen.exe")) << what;
            std::string launcher = launcher_pid();
            std::string game = child_pid(launcher);
            shell_output("kill -" + std::to_string(fault) + " " + launcher);
            EXPECT_TRUE(gone(game)) << what;
            expect_terminal_given_back(std::to_string(128 + fault), what);
            end_session();
        }
    }
}

TEST_F(Neighbours, AHangUpDuringAGameThatIgnoresItEndsTheGameAndTheLauncher)
{
    for (const Start& s : STARTS) {
        make_package("", true);
        start("MISBEHAVE=ignore-hangup ", !s.from_script, s.from_script, false);
        tmux_send_bytes(&session, repeat(DOWN, 3) + "\r");
        ASSERT_TRUE(tmux_wait_for(&session, "IGNORING HANG-UPS")) << s.what << "\n" << tmux_capture(&session);
        std::string launcher = launcher_pid();
        std::string game = read_file(dir + "/.game");
        ASSERT_FALSE(game.empty());
        std::string leader = session.leader;
        shell_output("tmux -L " + session.socket + " kill-pane -t 0");
        EXPECT_TRUE(gone(launcher)) << s.what;
        EXPECT_TRUE(gone(game)) << s.what << ": the game";
        EXPECT_EQ(tmux_leftovers(session.socket, leader), "") << s.what;
        end_session();
    }
}

// ------------------------------------------------------------ leftovers

TEST_F(Neighbours, ALeftoverOfTheGameCannotWriteOverTheScreen)
{
    // TOSTOP while the launcher holds the terminal: the game's group, in the
    // background, cannot write; put back as found when the launcher lets go,
    // and the leftover writes on the shell's screen again.
    for (const Start& s : STARTS) {
        make_package("", true);
        start("MISBEHAVE=scribbler ", true, s.from_script, false);
        tmux_send_bytes(&session, repeat(DOWN, 3) + "\r");
        ASSERT_TRUE(child_ran()) << s.what;
        EXPECT_TRUE(wait_screen(title_screen)) << s.what << "\n" << tmux_capture(&session);
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        EXPECT_EQ(tmux_capture(&session).find("SCRIBBLE"), std::string::npos) << s.what << "\n"
                                                                             << tmux_capture(&session);
        EXPECT_NE(shell_output("stty -a -F " + pane_tty()).find(" tostop"), std::string::npos) << s.what;
        quit_and_check(std::string("after a scribbling leftover, ") + s.what);
        EXPECT_TRUE(tmux_wait_for(&session, "SCRIBBLE")) << s.what << "\n" << tmux_capture(&session);
        std::string scribbler = read_file(dir + "/.scribbler");
        if (!scribbler.empty())
            shell_output("kill -KILL " + scribbler);
        end_session();
    }
}

// ------------------------------------------------------------ streams

TEST_F(Neighbours, StreamsThatAreNotOneTerminalBothWaysAreRefusedChangingNothing)
{
    struct Case {
        const char* what;
        const char* redirect;  // after LAUNCHER; B is the second terminal
        const char* reason;
    };
    const Case cases[] = {
        {"output on another terminal", " >$B", "standard input and standard output are different terminals"},
        {"both on another terminal", " <$B >$B", "standard input is not the controlling terminal"},
        {"output read-only", " 1</dev/tty", "standard output is not open for writing"},
        {"input write-only", " 0>/dev/tty", "standard input is not open for reading"},
    };
    for (const Case& c : cases) {
        make_package();
        ASSERT_TRUE(tmux_start(&session, 80, 25,
                               "echo SHELL-BEFORE; while [ ! -s .b ]; do sleep 0.05; done; B=$(cat .b); stty -g > .before; " LAUNCHER +
                                   std::string(c.redirect) + " 2>.err; echo LAUNCHER-EXIT $?; stty -g > .after; sleep 60",
                               dir));
        std::string tmux = "tmux -L " + session.socket + " ";
        // The second terminal's modes are read once its program runs: tmux
        // sets them in the new pane's process, after new-window answers.
        shell_output(tmux + "new-window -d -c " + dir + " 'echo up > .b-up; exec sleep 600'");
        for (int i = 0; i < 500 && read_file(dir + "/.b-up").empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::string b = trimmed(shell_output(tmux + "display-message -p -t :1 '#{pane_tty}'"));
        std::string b_modes = shell_output("stty -g -F " + b);
        std::string b_screen = shell_output(tmux + "capture-pane -p -e -t :1");
        write_file(dir + "/.b", b);
        ASSERT_TRUE(tmux_wait_for(&session, "LAUNCHER-EXIT 1")) << c.what << "\n" << tmux_capture(&session);
        EXPECT_EQ(read_file(dir + "/.err"), program_name() + ": " + c.reason + "\n") << c.what;
        for (int i = 0; i < 100 && read_file(dir + "/.after").empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(read_file(dir + "/.after"), read_file(dir + "/.before")) << c.what;
        EXPECT_EQ(shell_output("stty -g -F " + b), b_modes) << c.what;
        EXPECT_EQ(shell_output(tmux + "capture-pane -p -e -t :1"), b_screen) << c.what;
        EXPECT_EQ(tmux_format(&session, "#{alternate_on}#{cursor_flag}"), "01") << c.what;
        end_session();
    }
}

// ------------------------------------------------------------ starts

TEST_F(Neighbours, AnEndingSignalDuringASlowLookUpCancelsTheStart)
{
    // The game program is found only in a slow folder, under a name in
    // capitals, so that its look-up lists that folder (made slow by the
    // preloaded library, as a folder of a million names is).
    for (const Start& s : STARTS) {
        for (bool key : {true, false}) {
            std::string what = std::string(key ? "Ctrl-C" : "kill -INT") + ", " + s.what;
            make_package("varn.exe");
            shell_output("mkdir " + dir + "/slow");
            write_file(dir + "/slow/VARN.EXE", "#!/bin/sh\necho started > .game-started\n");
            shell_output("chmod +x " + dir + "/slow/VARN.EXE");
            start("LD_PRELOAD=" SLOW_LOOKUP " ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0 SLOW_LOOKUP_FOLDER=" + dir +
                  "/slow PATH=" + dir + "/slow:$PATH ", true, s.from_script, false);
            tmux_send_bytes(&session, repeat(DOWN, 2) + "\r");
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            if (key)
                tmux_send_keys(&session, "C-c");
            else
                shell_output("kill -INT " + launcher_pid());
            expect_terminal_given_back("130", what);
            EXPECT_EQ(read_file(dir + "/.game-started"), "") << what << ": the game started";
            end_session();
        }
    }
}

TEST_F(Neighbours, AFolderThatCannotBeReadIsNamedUnderTheDiskPrompt)
{
    // A folder that another user may enter but not list (mode 711): no disk
    // would help, and the prompt says why on a line of its own.
    make_package();
    shell_output("chmod 711 " + dir);
    start("setpriv --reuid=65534 --regid=65534 --clear-groups ");
    tmux_send_bytes(&session, DOWN + "\r");
    ASSERT_TRUE(tmux_wait_for(&session, "press any key")) << tmux_capture(&session);
    std::vector<std::string> rows;
    std::string shown = tmux_capture(&session);
    for (size_t at = 0, end; at < shown.size(); at = end + 1) {
        end = shown.find('\n', at);
        if (end == std::string::npos)
            end = shown.size();
        rows.push_back(shown.substr(at, end - at));
    }
    ASSERT_GE(rows.size(), 11u) << shown;
    // Rows 0, 3 and 5 of the file window's interior.
    EXPECT_NE(rows[5].find("│PLEASE INSERT DISK WITH SCENARIOS "), std::string::npos) << shown;
    EXPECT_NE(rows[8].find("│press any key "), std::string::npos) << shown;
    EXPECT_NE(rows[10].find("│THE FOLDER CANNOT BE READ: Permission denied "), std::string::npos) << shown;
    for (int row : {6, 7, 9})
        EXPECT_EQ(rows[row].find_first_not_of(" │"), std::string::npos) << "row " << row << "\n" << shown;
    tmux_send_keys(&session, "C-c");
    expect_terminal_given_back("130", "Ctrl-C at the prompt of a folder that cannot be read");
}

// ------------------------------------------------------------ the toolkit

TEST_F(Neighbours, ClosingTheConsoleLeavesEverySignalAsItWas)
{
    // Dispositions as the parent left them (some ignored), the mask and the
    // signal at the parent's end: the same after console_end as before the
    // first set_video_mode, with a program run in between.
    for (const char* traps : {"", "trap '' USR1 TSTP TTOU; "}) {
        make_package();
        ASSERT_TRUE(tmux_start(&session, 80, 25, std::string(traps) + SIGNAL_PROBE + "; echo EXIT $?; sleep 60", dir));
        ASSERT_TRUE(tmux_wait_for(&session, "EXIT 0")) << traps << "\n" << tmux_capture(&session);
        std::string before = read_file(dir + "/.signals-before");
        ASSERT_FALSE(before.empty());
        EXPECT_EQ(read_file(dir + "/.signals-after"), before) << traps;
        if (*traps != 0) {
            EXPECT_NE(before.find(std::to_string(SIGTSTP) + " ignored"), std::string::npos) << before;
            EXPECT_NE(before.find(std::to_string(SIGUSR1) + " ignored"), std::string::npos) << before;
        }
        end_session();
    }
}

// ------------------------------------------------------------ a game's screen

TEST_F(Neighbours, AGameThatDoesNotRepaintFindsItsScreenKeptAcrossCtrlZ)
{
    // A shell as the game: after Ctrl-Z and fg the launcher takes the
    // alternate screen again without clearing it (xterm's 1048 and 1047, not
    // 1049), so a terminal that keeps that screen shows the game's lines as
    // they were. tmux itself clears the alternate screen on every entry, so
    // what is checked here is what the launcher sends.
    make_package();
    write_file(dir + "/mapgen.exe", "#!/bin/sh\necho GAME-LINE\nwhile read line; do echo \"GOT $line\"; done\n");
    shell_output("chmod +x " + dir + "/mapgen.exe");
    start("", true);
    tmux_send_bytes(&session, repeat(DOWN, 3) + "\r");
    ASSERT_TRUE(tmux_wait_for(&session, "GAME-LINE")) << tmux_capture(&session);
    tmux_send_keys(&session, "C-z");
    ASSERT_TRUE(tmux_wait_for(&session, "STOPPED")) << tmux_capture(&session);
    shell_output("tmux -L " + session.socket + " pipe-pane -O -t 0 'cat > " + dir + "/.output'");
    tmux_send_keys(&session, "Enter");
    // The game's cursor where the game left it, on the row under its line
    // (after the ^Z echoed there), not where the shell's stood.
    EXPECT_TRUE(poll_until([&] { return tmux_format(&session, "#{alternate_on} #{cursor_y}") == "1 1"; }, 5000))
        << tmux_format(&session, "#{alternate_on} #{cursor_x},#{cursor_y}");
    tmux_send_keys(&session, "hello Enter");
    EXPECT_TRUE(tmux_wait_for(&session, "GOT hello")) << tmux_capture(&session);
    shell_output("tmux -L " + session.socket + " pipe-pane -t 0");
    std::string sent = read_file(dir + "/.output");
    EXPECT_NE(sent.find("\x1b[?1048h\x1b[?1047h"), std::string::npos) << sent;
    EXPECT_EQ(sent.find("\x1b[?1049h"), std::string::npos) << sent;
    tmux_send_keys(&session, "C-d");
    EXPECT_TRUE(wait_screen(title_screen)) << tmux_capture(&session);
    // The screen left as it was entered at fg: the shell's next line
    // follows the last it wrote (fg's name of the job), overwriting none.
    tmux_send_bytes(&session, repeat(DOWN, 4) + "\r");
    ASSERT_TRUE(tmux_wait_for(&session, "LAUNCHER-EXIT 0")) << tmux_capture(&session);
    std::string shell = tmux_capture(&session);
    size_t stopped = shell.find("STOPPED");
    size_t job = shell.find(LAUNCHER, stopped == std::string::npos ? 0 : stopped);
    size_t exit = shell.find("LAUNCHER-EXIT 0");
    EXPECT_NE(shell.find("SHELL-BEFORE"), std::string::npos) << shell;
    EXPECT_NE(stopped, std::string::npos) << shell;
    EXPECT_NE(job, std::string::npos) << shell;
    EXPECT_TRUE(job != std::string::npos && exit > job) << shell;
    expect_terminal_given_back("0", "after Ctrl-Z and fg with a shell as the game");
}
