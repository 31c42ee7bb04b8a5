// The terminal device in a real terminal emulator: what a person would see
// and what a person's keys become.
#include <varn/console/colours.h>
#include <varn/console/cp437.h>
#include "tests/terminal/tmux_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

using namespace varn;

static std::string glyph_utf8(unsigned char value)
{
    char encoded[4];
    int used = utf8_encode(value == 0 ? U' ' : CP437_GLYPHS[value], encoded);
    return std::string(encoded, static_cast<size_t>(used));
}

static void pause_ms(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

struct ProbeSession : ::testing::Test {
    TmuxSession session;
    void TearDown() override { tmux_stop(&session); }
};

// Every glyph and every attribute, on a 16-colour and on an 8-colour terminal.
struct ColourCase {
    const char* term;
    int colours;
};

struct GlyphScreen : ProbeSession, ::testing::WithParamInterface<ColourCase> {};

TEST_P(GlyphScreen, ShowsAllGlyphsAndColours)
{
    ColourCase c = GetParam();
    ASSERT_TRUE(tmux_start(&session, 80, 25, PROBE " glyphs", ".", c.term));
    ASSERT_TRUE(tmux_wait_for(&session, "GLYPHS"));
    auto rows = parse_screen(tmux_capture(&session, true));
    ASSERT_GE(rows.size(), 16u);
    for (int row = 0; row < 16; ++row) {
        ASSERT_GE(rows[row].size(), 36u) << "row " << row;
        for (int column = 0; column < 16; ++column) {
            int value = row * 16 + column;
            EXPECT_EQ(rows[row][column].glyph, glyph_utf8(static_cast<unsigned char>(value)))
                << "glyph 0x" << std::hex << value;
            const ShownCell& cell = rows[row][20 + column];
            CellColours want = cell_colours(static_cast<unsigned char>(value), c.colours);
            // Every combination shows, bright white on light grey too: no
            // table of colour pairs limits them.
            if (want.invisible) {
                // Same colour on both: the text is invisible, shown as a blank.
                EXPECT_EQ(cell.glyph, " ") << "attribute 0x" << std::hex << value;
                EXPECT_EQ(cell.background, want.background) << "attribute 0x" << std::hex << value;
                continue;
            }
            EXPECT_EQ(cell.glyph, "X") << "attribute 0x" << std::hex << value;
            EXPECT_EQ(cell.foreground, want.foreground) << "attribute 0x" << std::hex << value;
            EXPECT_EQ(cell.background, want.background) << "attribute 0x" << std::hex << value;
            EXPECT_EQ(cell.bold, want.bold) << "attribute 0x" << std::hex << value;
            EXPECT_EQ(cell.blink, want.blink) << "attribute 0x" << std::hex << value;
        }
    }
}

static std::string colour_case_name(const ::testing::TestParamInfo<ColourCase>& param)
{
    return param.param.colours == 16 ? "Sixteen" : "Eight";
}

INSTANTIATE_TEST_SUITE_P(Terminals, GlyphScreen,
                         ::testing::Values(ColourCase{"tmux-256color", 16}, ColourCase{"screen", 8}),
                         colour_case_name);

// Byte sequences as a terminal sends them, and the key words they become.
struct KeyCase {
    const char* name;
    std::string bytes;
    const char* words;  // as the probe shows them
};

TEST_F(ProbeSession, DecodesRealKeySequences)
{
    const KeyCase cases[] = {
        {"CSI arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", "4800  5000  4D00  4B00"},
        {"SS3 arrows", "\x1bOA\x1bOB\x1bOC\x1bOD", "4800  5000  4D00  4B00"},
        {"Enter as CR and LF, DEL, Tab", "\r\n\x7f\t", "1C0D  1C0D  0E08  0F09"},
        {"letters", "aZ1", "1E61  2C5A  0231"},
        {"UTF-8 to code page 437", "\xc3\xa9\xe2\x95\x94", "0082  00C9"},
        {"unknown sequence dropped", "\x1b[99~a", "1E61"},
        // Esc and another key in one write: two keys, or the Alt word.
        {"Esc and Enter", "\x1b\r", "011B  1C0D"},
        {"Esc and Tab, Esc and Backspace", "\x1b\t\x1b\x7f", "011B  0F09  011B  0E08"},
        {"Esc Esc", "\x1b\x1b", "011B  011B"},
        {"Alt-A, Alt-1, Alt with a key that has no Alt word", "\x1b" "a\x1b" "1\x1b;b", "1E00  7800  3062"},
    };
    for (const KeyCase& c : cases) {
        ASSERT_TRUE(tmux_start(&session, 80, 25, PROBE " keys"));
        ASSERT_TRUE(tmux_wait_for(&session, "KEYS"));
        tmux_send_bytes(&session, c.bytes);
        EXPECT_TRUE(tmux_wait_for(&session, c.words, 3000)) << c.name << "\n" << tmux_capture(&session);
        tmux_stop(&session);
    }
}

TEST_F(ProbeSession, LoneEscIsOneKeyAtOnce)
{
    ASSERT_TRUE(tmux_start(&session, 80, 25, PROBE " keys"));
    ASSERT_TRUE(tmux_wait_for(&session, "KEYS"));
    auto sent = std::chrono::steady_clock::now();
    tmux_send_bytes(&session, "\x1b");
    ASSERT_TRUE(tmux_wait_for(&session, "011B", 3000));
    auto shown = std::chrono::steady_clock::now();
    // Well below the one second a default escape delay would take.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(shown - sent).count(), 900);
    pause_ms(100);
    std::string screen = tmux_capture(&session);
    EXPECT_EQ(screen.find("011B"), screen.rfind("011B")) << "Esc delivered twice";
}

// The terminal's cursor stands where the screen's focus is, hidden or not:
// a screen reader follows it. Centred screens move it with them; terminals
// that cannot hide it (vt100) show it there.
TEST_F(ProbeSession, TheCursorStandsWhereTheScreenPutsIt)
{
    struct Case {
        const char* term;
        int columns, rows;
        const char* shown;  // #{cursor_flag}: whether it shows
    };
    const Case cases[] = {
        {"tmux-256color", 80, 25, "0"},
        {"tmux-256color", 100, 31, "0"},
        {"vt100", 80, 25, "1"},
        {"vt100", 91, 28, "1"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(tmux_start(&session, c.columns, c.rows, PROBE " cursor", ".", c.term));
        int left = (c.columns - 80) / 2, top = (c.rows - 25) / 2;
        auto at = [&](int column, int row) {
            return std::to_string(left + column) + "," + std::to_string(top + row) + " " + c.shown;
        };
        std::string where;
        auto cursor_at = [&](const std::string& want) {
            for (int i = 0; i < 250; ++i) {
                where = tmux_format(&session, "#{cursor_x},#{cursor_y} #{cursor_flag}");
                if (where == want)
                    return true;
                pause_ms(20);
            }
            return false;
        };
        ASSERT_TRUE(tmux_wait_for(&session, "CURSOR 5,7"));
        EXPECT_TRUE(cursor_at(at(5, 7))) << c.term << " " << c.columns << "x" << c.rows << ": " << where;
        // After a change elsewhere on the screen, and after a move.
        tmux_send_bytes(&session, "\x1b[C");
        ASSERT_TRUE(tmux_wait_for(&session, "CURSOR 14,7"));
        EXPECT_TRUE(cursor_at(at(14, 7))) << c.term << ": " << where;
        tmux_send_bytes(&session, "\x1b[B\x1b[B");
        ASSERT_TRUE(tmux_wait_for(&session, "CURSOR 14,13"));
        EXPECT_TRUE(cursor_at(at(14, 13))) << c.term << ": " << where;
        // A resize draws everything anew: the cursor comes last.
        tmux_resize(&session, c.columns + 2, c.rows + 2);
        left = (c.columns + 2 - 80) / 2;
        top = (c.rows + 2 - 25) / 2;
        EXPECT_TRUE(cursor_at(at(14, 13))) << c.term << " after a resize: " << where;
        tmux_stop(&session);
    }
}

// The number of times a process has been switched in: every wake-up counts.
static long context_switches(const std::string& pid)
{
    std::ifstream status("/proc/" + pid + "/status");
    std::string line;
    long total = 0;
    while (std::getline(status, line)) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
            total += std::stol(line.substr(line.find(':') + 1));
    }
    return total;
}

TEST_F(ProbeSession, IdleWaitNeverWakes)
{
    ASSERT_TRUE(tmux_start(&session, 80, 25, "exec " PROBE " keys"));
    ASSERT_TRUE(tmux_wait_for(&session, "KEYS"));
    std::string pid = tmux_format(&session, "#{pane_pid}");
    pause_ms(200);
    long before = context_switches(pid);
    pause_ms(5000);
    EXPECT_EQ(context_switches(pid), before) << "woke while waiting for a key";
    // And it is still awake to keys.
    tmux_send_bytes(&session, "a");
    EXPECT_TRUE(tmux_wait_for(&session, "1E61"));
}

// Every way out gives the terminal back as it was found: modes, cursor, the
// main screen with what it showed before.
struct EndCase {
    const char* name;
    const char* how;  // "keys:..." typed, or "signal:NAME" sent to the probe
    const char* status;
};

TEST_F(ProbeSession, EveryWayOutRestoresTheTerminal)
{
    const EndCase cases[] = {
        {"F10, the normal end", "keys:\x1b[21~", "EXIT 0"},
        {"Ctrl-C", "keys:\x03", "EXIT 130"},
        {"SIGTERM", "signal:TERM", "EXIT 143"},
        {"SIGHUP", "signal:HUP", "EXIT 129"},
        {"a fatal signal", "signal:SEGV", "EXIT 139"},
    };
    for (const EndCase& c : cases) {
        std::string dir = temporary_folder();
        // The shell outlives the probe (its Ctrl-C trap ends only the probe)
        // so that the screen it gets back can be read.
        std::string script = "trap true INT; echo BEFORE-THE-PROBE; stty -g > before; " PROBE
                             " keys; echo EXIT $?; stty -g > after; sleep 60";
        ASSERT_TRUE(tmux_start(&session, 80, 25, script, dir));
        ASSERT_TRUE(tmux_wait_for(&session, "KEYS")) << c.name;
        EXPECT_EQ(tmux_format(&session, "#{alternate_on}#{cursor_flag}"), "10") << c.name;
        std::string how = c.how;
        if (how.rfind("keys:", 0) == 0) {
            tmux_send_bytes(&session, how.substr(5));
        } else {
            // The probe is the child of this pane's shell (other tests run
            // probes of their own at the same time).
            std::string pid = shell_output("pgrep -P " + tmux_format(&session, "#{pane_pid}"));
            shell_output("kill -" + how.substr(7) + " " + pid);
        }
        EXPECT_TRUE(tmux_wait_for(&session, c.status, 3000)) << c.name << "\n" << tmux_capture(&session);
        pause_ms(100);
        EXPECT_EQ(read_file(dir + "/before"), read_file(dir + "/after")) << c.name;
        EXPECT_EQ(tmux_format(&session, "#{alternate_on}#{cursor_flag}"), "01") << c.name;
        EXPECT_NE(tmux_capture(&session).find("BEFORE-THE-PROBE"), std::string::npos) << c.name;
        tmux_stop(&session);
        shell_output("rm -rf " + dir);
    }
}

// A screen that never called set_video_mode(3) has the terminal taken at
// its first key: it shows what it drew, reads its keys in raw mode (no echo
// of Esc as ^[) and gives the terminal back at its end as any other.
TEST_F(ProbeSession, AScreenThatForgotTheVideoModeStillTakesTheTerminal)
{
    std::string dir = temporary_folder();
    std::string script = "stty -g > before; " PROBE " unopened; echo EXIT $?; stty -g > after; sleep 60";
    ASSERT_TRUE(tmux_start(&session, 80, 25, script, dir));
    ASSERT_TRUE(tmux_wait_for(&session, "UNOPENED")) << tmux_capture(&session);
    EXPECT_EQ(tmux_format(&session, "#{alternate_on}"), "1");
    tmux_send_bytes(&session, "\x1b[A" "a");
    EXPECT_TRUE(tmux_wait_for(&session, "4800  1E61", 3000)) << tmux_capture(&session);
    EXPECT_EQ(tmux_capture(&session).find("^["), std::string::npos) << tmux_capture(&session);
    tmux_send_bytes(&session, "\x1b[21~");
    EXPECT_TRUE(tmux_wait_for(&session, "EXIT 0", 3000)) << tmux_capture(&session);
    pause_ms(100);
    EXPECT_EQ(read_file(dir + "/before"), read_file(dir + "/after"));
    EXPECT_EQ(tmux_format(&session, "#{alternate_on}"), "0");
    tmux_stop(&session);
    shell_output("rm -rf " + dir);
}

TEST_F(ProbeSession, ResizeShowsNoticeWhenSmallAndCentresWhenLarge)
{
    ASSERT_TRUE(tmux_start(&session, 100, 31, "exec " PROBE " keys"));
    ASSERT_TRUE(tmux_wait_for(&session, "KEYS"));
    // Centred: three rows and ten columns of margin.
    auto rows = parse_screen(tmux_capture(&session, true));
    ASSERT_GT(rows.size(), 3u);
    EXPECT_EQ(rows[3][10].glyph + rows[3][11].glyph + rows[3][12].glyph + rows[3][13].glyph, "KEYS");

    tmux_resize(&session, 40, 10);
    EXPECT_TRUE(tmux_wait_for(&session, "Enlarge the"));
    EXPECT_EQ(tmux_capture(&session).find("KEYS"), std::string::npos);
    // It names the running program, which gave the console no name: the one
    // it was started under.
    EXPECT_NE(tmux_capture(&session).find("40 × 10; terminal_probe"), std::string::npos) << tmux_capture(&session);
    tmux_send_bytes(&session, "a");  // typed while small: thrown away, nothing acts unseen
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    tmux_resize(&session, 80, 25);
    EXPECT_TRUE(tmux_wait_gone(&session, "Enlarge the"));
    tmux_send_bytes(&session, "b");  // the next key acts
    EXPECT_TRUE(tmux_wait_for(&session, "3062"));
    EXPECT_EQ(tmux_capture(&session).find("1E61"), std::string::npos) << tmux_capture(&session);
    EXPECT_EQ(tmux_capture(&session).rfind("KEYS", 0), 0u) << tmux_capture(&session);
}

TEST_F(ProbeSession, AnOddSpareColumnAndRowGoRightAndBelow)
{
    // 21 spare columns and 7 spare rows: 10 left of the screen and 11 right,
    // 3 above and 4 below.
    ASSERT_TRUE(tmux_start(&session, 101, 32, "exec " PROBE " keys"));
    ASSERT_TRUE(tmux_wait_for(&session, "KEYS"));
    auto rows = parse_screen(tmux_capture(&session, true));
    ASSERT_GT(rows.size(), 3u);
    ASSERT_GT(rows[3].size(), 13u);
    EXPECT_EQ(rows[3][10].glyph + rows[3][11].glyph + rows[3][12].glyph + rows[3][13].glyph, "KEYS");
    EXPECT_EQ(rows[3][9].glyph, " ");
    for (const ShownCell& cell : rows[2])
        EXPECT_EQ(cell.glyph, " ");
}

TEST_F(ProbeSession, SuspendGivesTheTerminalBackAndResumeRepaints)
{
    // A shell with job control, as a person's is: it takes the terminal back
    // when the job stops, and two seconds later brings it to the foreground.
    ASSERT_TRUE(tmux_start(&session, 80, 25,
                           "set -m; echo SHELL-SCREEN; " PROBE " keys; echo STOPPED; sleep 2; fg; sleep 60"));
    ASSERT_TRUE(tmux_wait_for(&session, "KEYS"));
    tmux_send_keys(&session, "C-z");
    EXPECT_TRUE(tmux_wait_for(&session, "STOPPED", 1500));
    EXPECT_NE(tmux_capture(&session).find("SHELL-SCREEN"), std::string::npos);
    EXPECT_EQ(tmux_format(&session, "#{alternate_on}"), "0");
    EXPECT_TRUE(tmux_wait_for(&session, "KEYS"));
    EXPECT_EQ(tmux_format(&session, "#{alternate_on}#{cursor_flag}"), "10");
    tmux_send_bytes(&session, "b");
    EXPECT_TRUE(tmux_wait_for(&session, "3062"));
}

TEST_F(ProbeSession, AScreenThatShowsTheCursorShowsItAgainAfterAProgramThatHidIt)
{
    // The program hides the cursor and ends without showing it: the screen
    // taken back knows nothing of the cursor and says it again.
    for (const char* term : {"tmux-256color", "xterm-256color", "screen", "linux", "vt220"}) {
        ASSERT_TRUE(tmux_start(&session, 80, 25, PROBE " run 'tput civis'", ".", term));
        ASSERT_TRUE(tmux_wait_for(&session, "RUN")) << term;
        tmux_send_bytes(&session, "a");
        ASSERT_TRUE(tmux_wait_for(&session, "RAN")) << term << "\n" << tmux_capture(&session);
        std::string cursor;
        bool shown = false;
        for (int i = 0; i < 100 && !shown; ++i) {
            pause_ms(20);
            cursor = tmux_format(&session, "#{cursor_x},#{cursor_y} #{cursor_flag}");
            shown = cursor == "5,7 1";
        }
        EXPECT_TRUE(shown) << term << ": " << cursor;
        tmux_stop(&session);
    }
}
