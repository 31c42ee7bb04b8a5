// The launcher in the terminals a player may have: colour and monochrome
// terminal types, with and without an alternate screen, in a UTF-8 and in a
// C locale; and the clear word it gives where it cannot run.
#include "tests/terminal/launcher_session.h"

#include <gtest/gtest.h>

#include <string>

// A terminal type in a locale, and what the screen must look like there.
struct TerminalCase {
    const char* term;
    bool utf8;    // a UTF-8 locale, else LC_ALL=C
    int colours;  // 16, 8, or 0 (monochrome: bold and reverse only)
    bool alternate_screen;  // the shell's screen comes back after QUIT
};

static std::string case_name(const ::testing::TestParamInfo<TerminalCase>& info)
{
    std::string name = info.param.term;
    for (char& c : name) {
        if (c == '-')
            c = '_';
    }
    return name + (info.param.utf8 ? "_utf8" : "_c_locale");
}

struct Terminals : LauncherSession, ::testing::WithParamInterface<TerminalCase> {
    bool bar_shown_on(int entry) { return bar_on_entry(screen(), entry, GetParam().colours == 0); }
};

TEST_P(Terminals, TitleScreenBarAndTheTerminalGivenBack)
{
    const TerminalCase& c = GetParam();
    make_package();
    std::string script = std::string("trap true INT; echo SHELL-BEFORE; stty -g > .before; ") +
                         (c.utf8 ? "" : "LC_ALL=C ") + LAUNCHER +
                         "; echo LAUNCHER-EXIT $?; stty -g > .after; sleep 60";
    ASSERT_TRUE(tmux_start(&session, 80, 25, script, dir, c.term));
    ASSERT_TRUE(tmux_wait_for(&session, "Written and designed")) << tmux_capture(&session);
    settled_screen();
    auto rows = screen();
    ASSERT_GE(rows.size(), 25u);
    for (auto& row : rows)
        row.resize(80, ShownCell{"", -2, -2, false, false});

    // Glyphs: the title art's double lines, or the single lines of the
    // terminal's own line-drawing set; the menu's frame either way.
    EXPECT_EQ(rows[0][5].glyph, c.utf8 ? "║" : "│");
    EXPECT_EQ(rows[4][73].glyph, c.utf8 ? "╝" : "┘");
    EXPECT_EQ(rows[8][24].glyph, "┌");
    EXPECT_EQ(rows[20][55].glyph, "┘");
    EXPECT_EQ(rows[10][26].glyph + rows[10][27].glyph + rows[10][28].glyph, "BEG");
    EXPECT_EQ(rows[23][0].glyph, "P");
    // Colours, or bold for bright text where there are none.
    const ShownCell& art = rows[0][5];
    const ShownCell& frame = rows[8][24];
    const ShownCell& credit = rows[24][0];
    if (c.colours == 16) {
        EXPECT_EQ(art.foreground, 9);
        EXPECT_EQ(frame.foreground, 15);
        EXPECT_EQ(credit.foreground, 11);
    } else if (c.colours == 8) {
        EXPECT_EQ(art.foreground, 1);
        EXPECT_EQ(frame.foreground, 7);
        EXPECT_EQ(credit.foreground, 3);
        EXPECT_TRUE(art.bold && frame.bold && credit.bold);
    } else {
        EXPECT_EQ(art.foreground, -1);
        EXPECT_EQ(frame.background, -1);
        EXPECT_TRUE(art.bold && frame.bold && credit.bold);
        EXPECT_FALSE(art.reverse || frame.reverse || credit.reverse);
    }
    if (c.colours > 0) {
        EXPECT_EQ(frame.background, BLUE);
        EXPECT_EQ(rows[9][40].background, BLUE);
        EXPECT_EQ(rows[23][0].background, 0);
    }

    // The bar, and where it goes after a move.
    EXPECT_TRUE(bar_shown_on(0)) << tmux_capture(&session, true);
    tmux_send_bytes(&session, DOWN);
    EXPECT_TRUE(poll_until([&] { return bar_shown_on(1); }, 5000)) << tmux_capture(&session, true);

    // QUIT gives the terminal back: modes, cursor, the shell's screen where
    // the terminal keeps one apart (else a screen cleared by the terminal),
    // and no cell left painted in any colour but the terminal's own.
    tmux_send_bytes(&session, repeat(DOWN, 3) + "\r");
    ASSERT_TRUE(tmux_wait_for(&session, "LAUNCHER-EXIT 0")) << tmux_capture(&session);
    EXPECT_TRUE(poll_until([&] { return !read_file(dir + "/.after").empty(); }, 2000));
    EXPECT_EQ(read_file(dir + "/.before"), read_file(dir + "/.after"));
    EXPECT_EQ(tmux_format(&session, "#{alternate_on}#{cursor_flag}"), "01");
    EXPECT_EQ(tmux_capture(&session).find("SHELL-BEFORE") != std::string::npos, c.alternate_screen);
    for (const auto& row : screen()) {
        for (const ShownCell& cell : row) {
            EXPECT_EQ(cell.background, -1) << c.term << "\n" << tmux_capture(&session, true);
            EXPECT_FALSE(cell.reverse) << c.term;
            if (cell.background != -1 || cell.reverse)
                return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Terminals,
                         ::testing::Values(TerminalCase{"xterm-256color", true, 16, true},
                                           TerminalCase{"xterm-256color", false, 16, true},
                                           TerminalCase{"xterm", true, 8, true},
                                           TerminalCase{"xterm", false, 8, true},
                                           TerminalCase{"screen", true, 8, true},
                                           TerminalCase{"screen", false, 8, true},
                                           TerminalCase{"linux", true, 8, false},
                                           TerminalCase{"linux", false, 8, false},
                                           TerminalCase{"vt100", true, 0, false},
                                           TerminalCase{"vt100", false, 0, false},
                                           TerminalCase{"vt220", true, 0, false},
                                           TerminalCase{"vt220", false, 0, false}),
                         case_name);

// ------------------------------------------------------------ refusals

static std::string program_name()
{
    std::string path = LAUNCHER;
    return path.substr(path.rfind('/') + 1);
}

TEST_F(LauncherSession, RefusesWhereItCannotRunWithOneLine)
{
    struct Case {
        const char* name;
        const char* run;     // how the launcher is started (LAUNCHER after it)
        const char* redirect;
        std::string reason;
    };
    const Case cases[] = {
        {"standard input not a terminal", "", " </dev/null", "standard input is not a terminal"},
        {"standard output not a terminal", "", "", "standard output is not a terminal"},
        {"TERM unset", "env -u TERM ", "", "TERM is not set"},
        {"TERM empty", "TERM= ", "", "TERM is not set"},
        {"unknown terminal", "TERM=no-such-terminal ", "", "unknown terminal type 'no-such-terminal'"},
        {"no cursor addressing", "TERM=dumb ", "", "terminal type 'dumb' cannot address the cursor"},
    };
    for (const Case& c : cases) {
        make_package();
        // Standard output goes to a file where the case says so, else to the
        // terminal, which must then show nothing but the shell's own lines.
        bool to_file = std::string(c.name) == "standard output not a terminal";
        std::string script = std::string("echo SHELL-BEFORE; ") + c.run + LAUNCHER + c.redirect +
                             (to_file ? " >.out" : "") + " 2>.err; echo EXIT $?; sleep 60";
        ASSERT_TRUE(tmux_start(&session, 80, 25, script, dir));
        EXPECT_TRUE(tmux_wait_for(&session, "EXIT 1")) << c.name << "\n" << tmux_capture(&session);
        EXPECT_EQ(read_file(dir + "/.err"), program_name() + ": " + c.reason + "\n") << c.name;
        if (to_file) {
            EXPECT_EQ(read_file(dir + "/.out"), "") << c.name;
        }
        std::string shown = tmux_capture(&session, true);
        EXPECT_EQ(shown.substr(0, shown.find_last_not_of('\n') + 1), "SHELL-BEFORE\nEXIT 1") << c.name;
        EXPECT_EQ(tmux_format(&session, "#{alternate_on}"), "0") << c.name;
        end_session();
    }
}
