// The launcher in the terminals a player may have: colour and monochrome
// terminal types, with and without an alternate screen, in a UTF-8 and in a
// C locale; and the clear word it gives where it cannot run.
#include <varn/console/cp437.h>
#include "tests/terminal/launcher_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

using namespace varn;

// A terminal type in a locale, and what the screen must look like there.
struct TerminalCase {
    const char* term;
    bool utf8;    // a UTF-8 locale, else LC_ALL=C
    int colours;  // 16, 8, or 0 (monochrome: bold and reverse only)
    bool alternate_screen;  // the shell's screen comes back after QUIT
};

static void PrintTo(const TerminalCase& c, std::ostream* out)
{
    *out << c.term << (c.utf8 ? " in UTF-8" : " in the C locale");
}

static std::string case_name(const ::testing::TestParamInfo<TerminalCase>& info)
{
    std::string name = info.param.term;
    for (char& c : name) {
        if (c == '-')
            c = '_';
    }
    return name + (info.param.utf8 ? "_utf8" : "_c_locale");
}

// Whether the terminal type can make its cursor invisible (civis).
static bool capability_hides_cursor(const char* term)
{
    return !shell_output(std::string("tput -T ") + term + " civis 2>/dev/null").empty();
}

// Whether the terminal type takes mouse reporting: its entry reads mouse
// reports (kmous) or names its mouse protocol (XM).
static bool takes_mouse(const char* term)
{
    return !shell_output(std::string("tput -T ") + term + " kmous 2>/dev/null").empty() ||
           !shell_output(std::string("infocmp -x ") + term + " 2>/dev/null | grep 'XM='").empty();
}

// The pane's mouse modes: any, press and release, extended form.
static const char MOUSE_MODES[] = "#{mouse_any_flag}#{mouse_standard_flag}#{mouse_sgr_flag}";

struct Terminals : LauncherSession, ::testing::WithParamInterface<TerminalCase> {
    bool bar_shown_on(int entry) { return bar_on_entry(screen(), entry, GetParam().colours == 0); }

    // No cell of the pane in any colours but the terminal's own.
    void expect_no_painted_cell(const char* what)
    {
        for (const auto& row : screen()) {
            for (const ShownCell& cell : row) {
                if (cell.background != -1 || cell.foreground != -1 || cell.reverse) {
                    ADD_FAILURE() << what << ": a painted cell\n" << tmux_capture(&session, true);
                    return;
                }
            }
        }
    }

    // Starts the launcher in the case's terminal and locale, in a shell
    // that records the modes before and after and the exit status.
    // With a behaviour, the misbehaving child is the map designer and does it.
    void start_in_terminal(const std::string& behaviour = "")
    {
        const TerminalCase& c = GetParam();
        make_package("", !behaviour.empty());
        std::string script = std::string("trap true INT; echo SHELL-BEFORE; stty -g > .before; ") +
                             (c.utf8 ? "" : "LC_ALL=C ") + (behaviour.empty() ? "" : "MISBEHAVE=" + behaviour + " ") +
                             LAUNCHER +
                             "; echo LAUNCHER-EXIT $?; stty -g > .after; sleep 60";
        ASSERT_TRUE(tmux_start(&session, 80, 25, script, dir, c.term));
        ASSERT_TRUE(tmux_wait_for(&session, "Written and designed")) << tmux_capture(&session);
        settled_screen();
    }
};

TEST_P(Terminals, TitleScreenBarAndTheTerminalGivenBack)
{
    const TerminalCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(start_in_terminal());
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
    // No cursor shows where the terminal can hide it; where it cannot
    // (vt100) it shows. Either way it stands on the bar's first cell, the
    // focus a screen reader follows.
    std::string cursor = tmux_format(&session, "#{cursor_flag}");
    EXPECT_EQ(cursor, capability_hides_cursor(c.term) ? "0" : "1");
    EXPECT_EQ(tmux_format(&session, "#{cursor_x},#{cursor_y}"), "25,12");
    // The mouse reports where the terminal takes it, and nowhere else.
    EXPECT_EQ(tmux_format(&session, MOUSE_MODES), takes_mouse(c.term) ? "111" : "000");

    // A child starts in the terminal's own colours: the stand-in clears
    // its screen, which paints every cell in the colours it was given.
    tmux_send_bytes(&session, repeat(DOWN, 2) + "\r");
    ASSERT_TRUE(tmux_wait_for(&session, "Started as: mapgen.exe")) << tmux_capture(&session);
    expect_no_painted_cell("child's screen");
    EXPECT_EQ(tmux_format(&session, MOUSE_MODES), "000") << "while a game runs";
    tmux_send_bytes(&session, "x");
    EXPECT_TRUE(poll_until([&] { return bar_shown_on(0); }, 5000)) << tmux_capture(&session, true);

    // QUIT gives the terminal back: modes, cursor, the shell's screen where
    // the terminal keeps one apart (else a screen cleared by the terminal),
    // and no cell left painted in any colour but the terminal's own.
    tmux_send_bytes(&session, repeat(DOWN, 4) + "\r");
    ASSERT_TRUE(tmux_wait_for(&session, "LAUNCHER-EXIT 0")) << tmux_capture(&session);
    EXPECT_TRUE(poll_until([&] { return !read_file(dir + "/.after").empty(); }, 2000));
    EXPECT_EQ(read_file(dir + "/.before"), read_file(dir + "/.after"));
    EXPECT_EQ(tmux_format(&session, "#{alternate_on}#{cursor_flag}"), "01");
    EXPECT_EQ(tmux_capture(&session).find("SHELL-BEFORE") != std::string::npos, c.alternate_screen);
    expect_no_painted_cell("after QUIT");
    EXPECT_EQ(tmux_format(&session, MOUSE_MODES), "000") << "after QUIT";
}

// An update sends only what changed, rows in the order that ends nearest
// the focus and blanks erased across unchanged ones where that is shorter:
// each must leave the cells a whole repaint (after a resize) gives. The bar
// moved up (its lower row written first), the picker drawn over the menu,
// its bar moved down and back.
TEST_P(Terminals, EveryUpdateShowsWhatAWholeRepaintShows)
{
    ASSERT_NO_FATAL_FAILURE(start_in_terminal());
    // A blank the clear left in black reads as the terminal's own colours
    // in the pane, one written in black as black: both are black here.
    auto shown = [](const std::string& captured) { return visible_screen(captured, 80, true); };
    const struct {
        std::string keys;
        const char* what;
    } steps[] = {{repeat(DOWN, 2), "bar moved down"}, {UP, "bar moved up"}, {"\r", "the picker over the menu"},
                 {DOWN, "the picker's bar moved down"}, {UP, "the picker's bar moved up"}};
    for (const auto& step : steps) {
        std::string before = shown(settled_screen());
        tmux_send_bytes(&session, step.keys);
        EXPECT_TRUE(poll_until([&] { return shown(tmux_capture(&session, true)) != before; }, 5000))
            << step.what;
        std::string updated = shown(settled_screen());
        // A larger terminal shows the screen a row down and a column right;
        // back at 80 x 25 it is drawn whole again where it was.
        // The device lays a resize out once its burst has settled (150 ms):
        // the larger size is given longer than that to be drawn before the
        // next.
        tmux_resize(&session, 82, 27);
        EXPECT_TRUE(poll_until([&] { return shown(tmux_capture(&session, true)) != updated; }, 5000));
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        settled_screen();
        tmux_resize(&session, 80, 25);
        EXPECT_TRUE(poll_until([&] { return shown(tmux_capture(&session, true)) == updated; }, 5000))
            << step.what << ": updated\n" << updated << "\nrepainted\n" << shown(settled_screen());
    }
}

TEST_P(Terminals, ACrashGivesTheTerminalBackInItsOwnStrings)
{
    // The fatal path writes one string built at start from the terminal's
    // description: no padding may show as text, and where there is no
    // alternate screen the painted menu must not stay behind.
    ASSERT_NO_FATAL_FAILURE(start_in_terminal());
    shell_output("kill -SEGV " + launcher_pid());
    ASSERT_TRUE(tmux_wait_for(&session, "LAUNCHER-EXIT 139")) << tmux_capture(&session);
    EXPECT_TRUE(poll_until([&] { return !read_file(dir + "/.after").empty(); }, 2000));
    EXPECT_EQ(read_file(dir + "/.before"), read_file(dir + "/.after"));
    EXPECT_EQ(tmux_format(&session, "#{alternate_on}#{cursor_flag}"), "01");
    std::string shown = tmux_capture(&session);
    EXPECT_EQ(shown.find("$<"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("BEGIN NEW GAME"), std::string::npos) << shown;
    expect_no_painted_cell("after a crash");
    EXPECT_EQ(tmux_format(&session, MOUSE_MODES), "000") << "after a crash";
}

TEST_P(Terminals, WhatAChildLeavesIsPutBackInTheTerminalsOwnStrings)
{
    // SO left on (where the other set is the line-drawing one, the menu
    // would show in it), both sets changed, insert mode (also where the
    // entry has no rmir), colours and a hidden cursor, the window title
    // (pushed by the entry's own smcup on xterm's): the menu comes back as
    // it was, and the bar moves cleanly over it. The cursor is shown again
    // where the entry has a way (cnorm), the title put back where the
    // terminal keeps titles (the types with an alternate screen here).
    const TerminalCase& c = GetParam();
    bool titles = c.alternate_screen;
    bool cursor_shown_again = capability_hides_cursor(c.term);
    for (const char* behaviour : {"shift-out", "charset", "insert", "colours", "title"}) {
        ASSERT_NO_FATAL_FAILURE(start_in_terminal(behaviour));
        std::string menu = settled_screen();
        std::string title = tmux_format(&session, "#{pane_title}");
        std::string cursor = tmux_format(&session, "#{cursor_flag}");
        tmux_send_bytes(&session, repeat(DOWN, 3) + "\r");
        ASSERT_TRUE(child_ran()) << behaviour;
        EXPECT_TRUE(wait_screen(menu)) << behaviour << "\n" << tmux_capture(&session, true);
        if (cursor_shown_again) {
            EXPECT_EQ(tmux_format(&session, "#{cursor_flag}"), cursor) << behaviour;
        }
        if (titles) {
            EXPECT_EQ(tmux_format(&session, "#{pane_title}"), title) << behaviour;
        }
        tmux_send_bytes(&session, DOWN);
        EXPECT_TRUE(poll_until([&] { return bar_shown_on(1); }, 5000)) << behaviour << "\n" << tmux_capture(&session);
        tmux_send_bytes(&session, UP);
        EXPECT_TRUE(wait_screen(menu)) << behaviour << ": the bar back\n" << tmux_capture(&session, true);
        tmux_send_bytes(&session, repeat(DOWN, 4) + "\r");
        ASSERT_TRUE(tmux_wait_for(&session, "LAUNCHER-EXIT 0")) << behaviour << "\n" << tmux_capture(&session);
        if (titles) {
            EXPECT_EQ(tmux_format(&session, "#{pane_title}"), title) << behaviour << ": after QUIT";
        }
        if (cursor_shown_again) {
            EXPECT_EQ(tmux_format(&session, "#{alternate_on}#{cursor_flag}"), "01") << behaviour;
        }
        end_session();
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

// Every code page 437 glyph in the C locale: lines and blocks from the
// terminal's line-drawing set, everything else (ASCII aside) its stand-in.
TEST_F(LauncherSession, EveryGlyphOutsideUtf8IsLineDrawingOrItsStandIn)
{
    ASSERT_TRUE(tmux_start(&session, 80, 25, "LC_ALL=C exec " PROBE " glyphs", ".", "xterm"));
    ASSERT_TRUE(tmux_wait_for(&session, "GLYPHS"));
    auto rows = parse_screen(tmux_capture(&session, true));
    ASSERT_GE(rows.size(), 16u);
    // xterm's set has no solid block: it shows as its stand-in, "#".
    const std::string line_drawing[] = {"┌", "┐", "└", "┘", "─", "│", "├", "┤", "┬", "┴", "┼", "▒", "#"};
    for (int value = 0; value < 256; ++value) {
        ASSERT_GT(rows[value / 16].size(), static_cast<size_t>(value % 16));
        const std::string& shown = rows[value / 16][value % 16].glyph;
        char16_t glyph = CP437_GLYPHS[value];
        bool line = (glyph >= 0x2500 && glyph <= 0x256C) || glyph == 0x2588 || (glyph >= 0x2591 && glyph <= 0x2593);
        if (line) {
            EXPECT_NE(std::find(std::begin(line_drawing), std::end(line_drawing), shown), std::end(line_drawing))
                << "byte 0x" << std::hex << value << " shows '" << shown << "'";
        } else {
            EXPECT_EQ(shown, std::string(1, CP437_STAND_INS[value])) << "byte 0x" << std::hex << value;
        }
    }
    // Double lines as single ones, blocks and shades as the set has them.
    const std::pair<int, const char*> samples[] = {{0xC9, "┌"}, {0xCD, "─"}, {0xBA, "│"}, {0xBC, "┘"},
                                                   {0xCE, "┼"}, {0xDB, "#"}, {0xB0, "▒"}, {0xB2, "▒"}};
    for (const auto& [value, want] : samples)
        EXPECT_EQ(rows[value / 16][value % 16].glyph, want) << "byte 0x" << std::hex << value;
}

// ------------------------------------------------------------ refusals

TEST_F(LauncherSession, RefusesWhereItCannotRunWithOneLine)
{
    struct Case {
        const char* name;
        std::string run;     // how the launcher is started (LAUNCHER after it)
        const char* redirect;
        std::string reason;
    };
    // Entries whose parameterised strings would read a number as a text.
    std::string terminfo = temporary_folder();
    write_file(terminfo + "/.src", "varn-text-cup|text in cup,\n\tcup=\\E[%p1%s;%p2%dH, use=xterm,\n"
                                   "varn-text-hpa|text in hpa,\n\thpa=\\E[%p1%sG, use=xterm,\n"
                                   "varn-text-csr|text in csr,\n\tcsr=\\E[%i%p1%d;%p2%lr, use=xterm,\n");
    shell_output("tic -x -o " + terminfo + " " + terminfo + "/.src");
    std::string hostile = "TERMINFO=" + terminfo + " TERM=varn-text-";
    const Case cases[] = {
        {"standard input not a terminal", "", " </dev/null", "standard input is not a terminal"},
        {"standard output not a terminal", "", "", "standard output is not a terminal"},
        {"TERM unset", "env -u TERM ", "", "TERM is not set"},
        {"TERM empty", "TERM= ", "", "TERM is not set"},
        {"unknown terminal", "TERM=no-such-terminal ", "", "unknown terminal type 'no-such-terminal'"},
        {"no cursor addressing", "TERM=dumb ", "", "terminal type 'dumb' cannot address the cursor"},
        // Quoted as text: raw, it would retitle the terminal and turn it red.
        {"control bytes in TERM", "TERM=\"$(printf '\\033]2;PWNED\\007\\033[31mred\\177')\" ", "",
         "unknown terminal type '\\x1b]2;PWNED\\x07\\x1b[31mred\\x7f'"},
        // C1 controls too (0x9b is CSI to an 8-bit terminal), and any other
        // byte above ASCII.
        {"C1 bytes in TERM", "TERM=\"$(printf '\\2332J\\303\\251')\" ", "",
         "unknown terminal type '\\x9b2J\\xc3\\xa9'"},
        {"text where cup takes a number", hostile + "cup ", "",
         "terminal type 'varn-text-cup' takes text where a number goes in its cup"},
        {"text where hpa takes a number", hostile + "hpa ", "",
         "terminal type 'varn-text-hpa' takes text where a number goes in its hpa"},
        {"a text's length where csr takes a number", hostile + "csr ", "",
         "terminal type 'varn-text-csr' takes text where a number goes in its csr"},
    };
    for (const Case& c : cases) {
        make_package();
        // Standard output goes to a file where the case says so, else to the
        // terminal, which must then show nothing but the shell's own lines.
        bool to_file = std::string(c.name) == "standard output not a terminal";
        std::string script = "echo SHELL-BEFORE; " + c.run + LAUNCHER + c.redirect +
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
    shell_output("rm -rf " + terminfo);
}

// ------------------------------------------------------------ sizes

// The rows of the pane that hold text, trimmed, in order.
static std::vector<std::string> text_rows(const std::string& captured)
{
    std::vector<std::string> rows;
    size_t start = 0;
    while (start < captured.size()) {
        size_t end = captured.find('\n', start);
        if (end == std::string::npos)
            end = captured.size();
        std::string row = captured.substr(start, end - start);
        size_t first = row.find_first_not_of(' ');
        if (first != std::string::npos)
            rows.push_back(row.substr(first, row.find_last_not_of(' ') - first + 1));
        start = end + 1;
    }
    return rows;
}

static std::string joined(const std::vector<std::string>& rows)
{
    std::string text;
    for (const std::string& row : rows)
        text += (text.empty() ? "" : " ") + row;
    return text;
}

TEST_F(LauncherSession, TooSmallNoticeShowsAtOnceAndTheScreenComesBack)
{
    struct Case {
        int columns, rows;
        bool utf8;
        const char* times;  // the multiplication sign, or its stand-in
    };
    const Case cases[] = {
        {80, 24, true, "×"},
        {79, 25, false, "x"},
        {20, 5, true, "×"},
        {20, 5, false, "x"},
    };
    for (const Case& c : cases) {
        make_package();
        std::string command = std::string(c.utf8 ? "" : "LC_ALL=C ") + LAUNCHER;
        ASSERT_TRUE(tmux_start(&session, c.columns, c.rows, command, dir));
        std::string size = std::to_string(c.columns) + " " + c.times + " " + std::to_string(c.rows);
        std::string want = "This terminal is " + size + "; varn-launcher needs at least 80 " + c.times +
                           " 25. Enlarge the window.";
        // Shown at once, with no key and no resize.
        EXPECT_TRUE(poll_until([&] { return joined(text_rows(tmux_capture(&session))) == want; }, 5000))
            << size << "\n" << tmux_capture(&session);
        // Centred: as many blank rows above as below (or one fewer), each
        // line as far from the left edge as from the right (or one fewer).
        std::string captured = tmux_capture(&session);
        std::vector<std::string> lines;
        for (size_t start = 0; start < captured.size();) {
            size_t end = captured.find('\n', start);
            lines.push_back(captured.substr(start, end == std::string::npos ? std::string::npos : end - start));
            start = end == std::string::npos ? captured.size() : end + 1;
        }
        lines.resize(static_cast<size_t>(c.rows));
        int first = -1, last = -1, first_left = -1;
        for (int row = 0; row < c.rows; ++row) {
            if (lines[row].find_first_not_of(' ') == std::string::npos)
                continue;
            const std::string& line = lines[row];
            int left = static_cast<int>(line.find_first_not_of(' '));
            if (first < 0) {
                first = row;
                first_left = left;
            }
            last = row;
            // Glyph widths: "×" is two bytes but one column.
            int length = 0;
            for (size_t i = left; i < line.find_last_not_of(' ') + 1; ++i)
                length += (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80;
            int right = c.columns - left - length;
            EXPECT_TRUE(right == left || right == left + 1) << size << " row " << row << ": '" << line << "'";
        }
        int above = first, below = c.rows - 1 - last;
        EXPECT_TRUE(below == above || below == above + 1) << size << "\n" << captured;
        // The cursor, hidden, on the notice's first letter.
        EXPECT_EQ(tmux_format(&session, "#{cursor_flag} #{cursor_x},#{cursor_y}"),
                  "0 " + std::to_string(first_left) + "," + std::to_string(first));

        // Large enough again: the title screen, whole.
        tmux_resize(&session, 80, 25);
        EXPECT_TRUE(tmux_wait_for(&session, "Written and designed")) << size << "\n" << tmux_capture(&session);
        title_screen = settled_screen();
        if (c.utf8)
            check_title_screen();
        EXPECT_EQ(tmux_capture(&session).find("Enlarge"), std::string::npos) << size;
        end_session();
    }
}

TEST_F(LauncherSession, EveryResizeClearsTheWholeTerminal)
{
    make_package();
    start();
    // Larger: the screen moves to the middle and nothing is left where it
    // stood; smaller: the notice alone; back: the screen as it was.
    tmux_resize(&session, 100, 31);
    EXPECT_TRUE(poll_until(
        [&] {
            auto rows = screen();
            return rows.size() > 3 && rows[3].size() > 15 && rows[3][15].glyph == "║";
        },
        5000))
        << tmux_capture(&session);
    // The margins in the terminal's own colours, the screen's blanks black.
    auto cells = screen();
    ASSERT_GT(cells[3].size(), 12u);
    EXPECT_EQ(cells[3][0].background, -1);
    EXPECT_EQ(cells[3][12].background, 0);
    std::vector<std::string> rows = text_rows(tmux_capture(&session));
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(tmux_capture(&session).find_first_not_of("\n "), tmux_capture(&session).find("║"));
    EXPECT_EQ(rows.back(), "Written and designed by the authors of this package");
    tmux_resize(&session, 60, 20);
    EXPECT_TRUE(tmux_wait_for(&session, "Enlarge the window."));
    EXPECT_EQ(joined(text_rows(tmux_capture(&session))),
              "This terminal is 60 × 20; varn-launcher needs at least 80 × 25. Enlarge the window.");
    tmux_resize(&session, 30, 8);
    EXPECT_TRUE(poll_until(
        [&] {
            return joined(text_rows(tmux_capture(&session))) ==
                   "This terminal is 30 × 8; varn-launcher needs at least 80 × 25. Enlarge the window.";
        },
        5000))
        << tmux_capture(&session);
    tmux_resize(&session, 80, 25);
    EXPECT_TRUE(wait_screen(title_screen)) << tmux_capture(&session);
}

// The size the terminal reports wins over LINES and COLUMNS, which a shell
// may have left from another window.
TEST_F(LauncherSession, LinesAndColumnsGiveWayToTheReportedSize)
{
    for (const char* prefix : {"LINES=24 COLUMNS=80 ", "LINES=10 COLUMNS=10 ", "LINES=200 COLUMNS=300 "}) {
        make_package();
        // start() checks the whole title screen, its 25th row included.
        start(prefix);
        tmux_send_bytes(&session, DOWN);
        EXPECT_TRUE(wait_bar_on(1)) << prefix << "\n" << tmux_capture(&session);
        tmux_send_bytes(&session, UP);
        quit_and_check(prefix);
        end_session();
    }
}

// The resident memory of a process, in KiB.
static long resident_kib(const std::string& pid)
{
    std::string status = read_file("/proc/" + pid + "/status");
    size_t at = status.find("VmHWM:");
    return at == std::string::npos ? -1 : std::stol(status.substr(at + 6));
}

TEST_F(LauncherSession, AHugeReportedSizeStaysSmallAndAnswers)
{
    // A game may set the window to any size (stty rows 65535 cols 65535);
    // the screen is drawn in its middle and nothing grows with it.
    make_package();
    start();
    std::string pid = launcher_pid();
    std::string tty = tmux_format(&session, "#{pane_tty}");
    for (const char* size : {"rows 65535 cols 65535", "rows 10000 cols 10000"}) {
        shell_output(std::string("stty -F ") + tty + " " + size + "; kill -WINCH " + pid);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_TRUE(launcher_running()) << size;
        EXPECT_LT(resident_kib(pid), 32 * 1024) << size;
    }
    // It answers keys meanwhile, and draws the moved bar once the size is
    // sane again.
    tmux_send_bytes(&session, DOWN);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    shell_output("stty -F " + tty + " rows 25 cols 80; kill -WINCH " + pid);
    EXPECT_TRUE(wait_bar_on(1)) << tmux_capture(&session);
    tmux_send_bytes(&session, UP);
    EXPECT_TRUE(wait_bar_on(0)) << tmux_capture(&session);
    quit_and_check("after a huge size");
}

// NO_COLOR, set and not empty: the screen as on a monochrome terminal.
TEST_F(LauncherSession, NoColorShowsTheScreenInBoldAndReverse)
{
    for (const char* value : {"1", ""}) {
        make_package();
        bool monochrome = *value != 0;
        std::string script = std::string("NO_COLOR=") + value + " " + LAUNCHER + "; sleep 60";
        ASSERT_TRUE(tmux_start(&session, 80, 25, script, dir));
        ASSERT_TRUE(tmux_wait_for(&session, "Written and designed"));
        settled_screen();
        auto rows = screen();
        EXPECT_TRUE(bar_on_entry(rows, 0, monochrome)) << value << "\n" << tmux_capture(&session, true);
        bool coloured = false;
        for (const auto& row : rows) {
            for (const ShownCell& cell : row)
                coloured = coloured || cell.foreground >= 0 || cell.background >= 0;
        }
        EXPECT_EQ(coloured, !monochrome) << "NO_COLOR=" << value;
        end_session();
    }
}

// ------------------------------------------------------------ the terminal's own screen

// Whether any cell shows in colours but the terminal's own.
static bool painted(const std::vector<std::vector<ShownCell>>& rows)
{
    for (const auto& row : rows) {
        for (const ShownCell& cell : row) {
            if (cell.background != -1 || cell.foreground != -1 || cell.reverse)
                return true;
        }
    }
    return false;
}

TEST_F(LauncherSession, AGameAfterPlayScenarioStartsOnTheTerminalsOwnScreen)
{
    // A game that prints lines where the cursor stands: after PLAY SCENARIO
    // it starts at the terminal's top left, in the terminal's own colours,
    // also in a terminal larger than the screen.
    for (int columns : {80, 100}) {
        make_package();
        std::string script = std::string("STAND_IN_READS_LINE=1 ") + LAUNCHER + "; sleep 60";
        ASSERT_TRUE(tmux_start(&session, columns, 30, script, dir));
        ASSERT_TRUE(tmux_wait_for(&session, "Written and designed"));
        tmux_send_bytes(&session, DOWN + "\r");
        ASSERT_TRUE(tmux_wait_for(&session, "siege.sce"));
        tmux_send_bytes(&session, "\r");
        ASSERT_TRUE(tmux_wait_for(&session, "varn.exe reads a line:")) << tmux_capture(&session);
        EXPECT_EQ(tmux_capture(&session).rfind("varn.exe reads a line:", 0), 0u) << tmux_capture(&session);
        EXPECT_EQ(tmux_format(&session, "#{cursor_x},#{cursor_y}"), "0,1");
        EXPECT_FALSE(painted(screen())) << columns << "\n" << tmux_capture(&session, true);
        tmux_send_bytes(&session, "north\r");
        ASSERT_TRUE(tmux_wait_for(&session, "Read line: [north]")) << tmux_capture(&session);
        tmux_send_bytes(&session, "x");
        EXPECT_TRUE(tmux_wait_for(&session, "Written and designed")) << tmux_capture(&session);
        end_session();
    }
}

TEST_F(LauncherSession, ATerminalThatIgnoresTheAlternateScreenIsLeftClean)
{
    // tmux told to ignore the switch, as some terminals do although their
    // description offers it: QUIT and a stop both leave the shell a clean
    // screen in the terminal's own colours.
    for (bool stop : {false, true}) {
        make_package();
        std::string script = std::string("set -m; sleep 0.5; ") + LAUNCHER + "; echo LAUNCHER-EXIT $?; sleep 60";
        ASSERT_TRUE(tmux_start(&session, 80, 25, script, dir));
        shell_output("tmux -L " + session.socket + " set-option -g alternate-screen off");
        ASSERT_TRUE(tmux_wait_for(&session, "Written and designed"));
        settled_screen();
        if (stop) {
            tmux_send_keys(&session, "C-z");
            ASSERT_TRUE(tmux_wait_gone(&session, "Written and designed")) << tmux_capture(&session);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            EXPECT_EQ(tmux_capture(&session).find("BEGIN NEW GAME"), std::string::npos) << tmux_capture(&session);
            EXPECT_FALSE(painted(screen())) << "stopped\n" << tmux_capture(&session, true);
            end_session();
            continue;
        }
        tmux_send_bytes(&session, repeat(DOWN, 4) + "\r");
        ASSERT_TRUE(tmux_wait_for(&session, "LAUNCHER-EXIT 0")) << tmux_capture(&session);
        EXPECT_EQ(tmux_capture(&session).find("BEGIN NEW GAME"), std::string::npos) << tmux_capture(&session);
        EXPECT_FALSE(painted(screen())) << "after QUIT\n" << tmux_capture(&session, true);
        end_session();
    }
}

// A terminal whose attribute strings are not plain SGR (here: padded, on a
// terminal without flow control) gets its own strings as they stand, one
// after another, and the screen is the same.
TEST_F(LauncherSession, ATerminalsOwnStringsWhereTheyAreNotPlainSgr)
{
    make_package();
    write_file(dir + "/.own.src", "varn-own-strings|xterm whose attribute strings carry padding,\n"
                                  "\tbold=\\E[1m$<1>, rev=\\E[7m$<1>, use=xterm,\n");
    shell_output("tic -x -o " + dir + "/.terminfo " + dir + "/.own.src");
    std::string script = "echo SHELL-BEFORE; stty -g > .before; TERMINFO=" + dir + "/.terminfo TERM=varn-own-strings " +
                         LAUNCHER + "; echo LAUNCHER-EXIT $?; stty -g > .after; sleep 60";
    ASSERT_TRUE(tmux_start(&session, 80, 25, script, dir));
    ASSERT_TRUE(tmux_wait_for(&session, "Written and designed")) << tmux_capture(&session);
    title_screen = settled_screen();
    // The 8 colours of xterm: bright text in bold on its base colour.
    auto rows = screen();
    ASSERT_GE(rows.size(), 25u);
    for (auto& row : rows)
        row.resize(80, ShownCell{"", -2, -2, false, false});
    EXPECT_EQ(rows[0][5].glyph, "║");
    EXPECT_EQ(rows[0][5].foreground, 1);
    EXPECT_TRUE(rows[0][5].bold);
    EXPECT_EQ(rows[8][24].foreground, 7);
    EXPECT_EQ(rows[8][24].background, BLUE);
    EXPECT_TRUE(rows[8][24].bold);
    EXPECT_EQ(rows[24][0].foreground, 3);
    EXPECT_EQ(rows[23][0].background, 0);
    EXPECT_TRUE(bar_on_entry(rows, 0)) << tmux_capture(&session, true);
    tmux_send_bytes(&session, DOWN);
    EXPECT_TRUE(wait_bar_on(1)) << tmux_capture(&session, true);
    tmux_send_bytes(&session, DOWN);
    EXPECT_TRUE(wait_bar_on(2)) << tmux_capture(&session, true);
    tmux_send_bytes(&session, UP + UP);
    EXPECT_TRUE(wait_screen(title_screen)) << tmux_capture(&session, true);
    quit_and_check("on a terminal's own strings");
}
