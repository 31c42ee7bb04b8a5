// The static Linux release (scripts/release linux), unpacked: one program
// with no interpreter and no libraries it needs, which runs in a root that
// holds only it, a terminfo folder and a demo package (a user namespace's
// chroot), and reads the host's locale and terminfo where it has them.
#define STAND_IN ""
#define MISBEHAVING_CHILD ""
#include "tests/terminal/launcher_session.h"

#ifndef STATIC_RELEASE
#error "STATIC_RELEASE names the static release's archive"
#endif
#ifndef STATIC_DEMO
#error "STATIC_DEMO names a demo package folder of static programs"
#endif

struct StaticRelease : LauncherSession {
    std::string root;

    void TearDown() override
    {
        end_session();
        if (!root.empty())
            shell_output("rm -rf " + root);
    }
};

// The terminfo entry's file on this machine, where the usual places keep it.
static std::string entry_file(const std::string& term)
{
    return shell_output("for d in /etc/terminfo /lib/terminfo /usr/share/terminfo; do f=$d/" + term.substr(0, 1) +
                        "/" + term + "; if [ -f $f ]; then printf %s $f; break; fi; done");
}

TEST_F(StaticRelease, RunsAloneInABareRoot)
{
    if (shell_output("unshare -r true 2>/dev/null && echo yes") != "yes\n")
        GTEST_SKIP() << "no user namespace here (unshare -r): the bare root cannot be made";
    ASSERT_EQ(shell_output("test -x " STATIC_DEMO "/varn.exe && echo yes"), "yes\n")
        << "no static demo package in " STATIC_DEMO " (scripts/release linux makes it)";
    root = temporary_folder();
    ASSERT_FALSE(root.empty());
    shell_output("tar -xzf " STATIC_RELEASE " -C " + root + " --strip-components=1");
    EXPECT_EQ(shell_output("cd " + root + " && ls"), "COPYRIGHT.txt\nREADME.txt\nvarn-launcher\nvarn-launcher.6\n");
    const std::string program = root + "/varn-launcher";
    EXPECT_EQ(shell_output("readelf -lW " + program + " | grep -c 'program interpreter'"), "0\n");
    EXPECT_EQ(shell_output("readelf -d " + program), "\nThere is no dynamic section in this file.\n");

    // The root: the program, two terminfo entries each in a usual place of
    // its own, the demo package's static programs and files.
    shell_output("mkdir -p " + root + "/etc/terminfo/x " + root + "/usr/share/terminfo/v " + root + "/game && cp " +
                 entry_file("xterm-256color") + " " + root + "/etc/terminfo/x/ && cp " + entry_file("vt100") + " " +
                 root + "/usr/share/terminfo/v/ && cp -R " STATIC_DEMO "/. " + root + "/game/");

    struct Case {
        const char* term;
        const char* locale;
        bool bare_root;   // in the root; else on this machine, its locales and terminfo
        bool double_lines;  // the title's double lines, as only a UTF-8 locale shows them
        bool play;        // a game started and ended
    };
    const Case cases[] = {
        {"xterm-256color", "C", true, false, true},
        {"vt100", "C", true, false, false},
        {"xterm-256color", "C.UTF-8", true, false, false},  // no locale files in the root: as C
        {"xterm-256color", "C.UTF-8", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.term) + " " + c.locale + (c.bare_root ? " bare root" : " host"));
        std::string run = c.bare_root ? "unshare -r --root=" + root + " --wd=/game /varn-launcher"
                                      : "cd " + root + "/game && " + program;
        ASSERT_TRUE(tmux_start(&session, 80, 25,
                               "trap true INT; LC_ALL=" + std::string(c.locale) + " TERM=" + c.term + " " + run +
                                   "; echo LAUNCHER-EXIT $?; sleep 60",
                               root));
        ASSERT_TRUE(tmux_wait_for(&session, "Written and designed")) << tmux_capture(&session);
        EXPECT_TRUE(tmux_wait_for(&session, "BEGIN NEW GAME")) << tmux_capture(&session);
        EXPECT_EQ(tmux_capture(&session).find("║") != std::string::npos, c.double_lines) << tmux_capture(&session);
        if (c.play) {
            tmux_send_keys(&session, "Down Enter");
            ASSERT_TRUE(tmux_wait_for(&session, "SELECT SCENARIO")) << tmux_capture(&session);
            tmux_send_keys(&session, "Enter");
            ASSERT_TRUE(tmux_wait_for(&session, "STARTED WITH 2 ARGUMENTS: s March.Sce")) << tmux_capture(&session);
            EXPECT_TRUE(tmux_wait_for(&session, "THE FILE OPENS.")) << tmux_capture(&session);
            tmux_send_keys(&session, "Escape");
            ASSERT_TRUE(poll_until([&] { return tmux_capture(&session).find("DEMO GAME") == std::string::npos; },
                                   10000))
                << tmux_capture(&session);
            ASSERT_TRUE(wait_bar_on(0)) << tmux_capture(&session);
        }
        tmux_send_keys(&session, "Down Down Down Down Enter");
        EXPECT_TRUE(tmux_wait_for(&session, "LAUNCHER-EXIT 0")) << tmux_capture(&session);
        end_session();
    }
}
