// The launcher on terminal entries unlike xterm's, and on hostile ones: each
// built with tic into a folder of the test's own, the launcher shown in tmux
// or, where the bytes themselves are the question, in a pseudo-terminal of
// the test's own that records every byte and answers as a terminal would.
#include "tests/terminal/launcher_session.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// ------------------------------------------------------------ a recording terminal

// The launcher in a pseudo-terminal of 80 x 25 whose other side is the test:
// every byte it writes is kept, keys are typed as bytes.
struct RecordingTerminal {
    pid_t pid = -1;
    int master = -1;
    std::string output;
};

static bool record_start(RecordingTerminal* t, const std::string& command, const std::string& dir)
{
    struct winsize size = {25, 80, 0, 0};
    t->output.clear();
    t->pid = forkpty(&t->master, nullptr, nullptr, &size);
    if (t->pid == 0) {
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return t->pid > 0;
}

// Reads until text has come after offset from (true), the program has
// closed the terminal or timeout_ms have passed (false).
static bool record_until(RecordingTerminal* t, const std::string& text, size_t from = 0, int timeout_ms = 10000)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (text.empty() || t->output.find(text, from) == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        struct pollfd in = {t->master, POLLIN, 0};
        if (poll(&in, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char bytes[4096];
        ssize_t got = read(t->master, bytes, sizeof bytes);
        if (got <= 0)
            return false;
        t->output.append(bytes, static_cast<size_t>(got));
    }
    return true;
}

static void record_type(RecordingTerminal* t, const std::string& bytes)
{
    if (write(t->master, bytes.data(), bytes.size()) < 0)
        ADD_FAILURE() << "typing failed";
}

// Reads to the program's end (killing it after timeout_ms) and returns its
// wait status.
static int record_end(RecordingTerminal* t, int timeout_ms = 10000)
{
    int status = -1;
    if (t->pid > 0) {
        record_until(t, "", 0, timeout_ms);
        if (waitpid(t->pid, &status, WNOHANG) == 0) {
            kill(t->pid, SIGKILL);
            waitpid(t->pid, &status, 0);
        }
        t->pid = -1;
    }
    if (t->master >= 0)
        close(t->master);
    t->master = -1;
    return status;
}

// ------------------------------------------------------------ the fixture

struct Entries : LauncherSession {
    RecordingTerminal recording;

    // Compiles terminfo source into the package's own terminal database; the
    // prefix that starts the launcher on entry name.
    std::string entry(const std::string& source, const std::string& name)
    {
        write_file(dir + "/.entry.src", source);
        shell_output("tic -x -o " + dir + "/.terminfo " + dir + "/.entry.src 2>&1");
        return "TERMINFO=" + dir + "/.terminfo TERM=" + name + " ";
    }

    // Starts the launcher as prefix + LAUNCHER in the recording terminal,
    // in the package, its locale unset but for LANG.
    void record(const std::string& prefix, const std::string& lang = "C.UTF-8")
    {
        std::string command = "exec env -u LC_ALL -u LC_CTYPE -u NO_COLOR LANG=" + lang + " " + prefix + LAUNCHER;
        ASSERT_TRUE(record_start(&recording, command, dir));
    }

    // Starts the launcher as prefix + LAUNCHER in tmux, in a shell that
    // records the modes before and after and the exit status.
    void start_in_shell(const std::string& prefix)
    {
        std::string script = "trap true INT; echo SHELL-BEFORE; stty -g > .before; " + prefix +
                             LAUNCHER + "; echo LAUNCHER-EXIT $?; stty -g > .after; sleep 60";
        ASSERT_TRUE(tmux_start(&session, 80, 25, script, dir));
    }

    // The launcher ended with status, the modes, the cursor and the normal
    // screen back (the shell's text on it or not).
    void expect_given_back(const std::string& status, const std::string& what)
    {
        ASSERT_TRUE(tmux_wait_for(&session, "LAUNCHER-EXIT " + status, 10000)) << what << "\n"
                                                                              << tmux_capture(&session);
        EXPECT_TRUE(poll_until([&] { return !read_file(dir + "/.after").empty(); }, 2000)) << what;
        EXPECT_EQ(read_file(dir + "/.before"), read_file(dir + "/.after")) << what;
        EXPECT_EQ(tmux_format(&session, "#{alternate_on}#{cursor_flag}"), "01") << what;
    }

    void TearDown() override
    {
        record_end(&recording, 0);
        end_session();
    }
};

// ------------------------------------------------------------ colours

// A direct-colour terminal takes RGB values above 7 in setaf and setab: the
// PC's sixteen colours go out as their own RGB values, never as palette
// indexes read as RGB (0:0:9, near black).
TEST_F(Entries, DirectColourGetsThePcColoursAsRgbValues)
{
    const char* const DIRECT = "\tsetaf=\\E[%?%p1%{8}%<%t3%p1%d%e38:2::%p1%{65536}%/%d:%p1%{256}%/%{255}%&%d:"
                               "%p1%{255}%&%d%;m,\n"
                               "\tsetab=\\E[%?%p1%{8}%<%t4%p1%d%e48:2::%p1%{65536}%/%d:%p1%{256}%/%{255}%&%d:"
                               "%p1%{255}%&%d%;m,\n";
    struct Case {
        const char* what;
        const char* says;  // how the entry says it is direct
    };
    const Case cases[] = {{"the RGB flag", "\tRGB, colors#256,\n"}, {"2^24 colours", "\tcolors#0x1000000,\n"}};
    for (const Case& c : cases) {
        make_package();
        std::string prefix = entry(std::string("varn-direct|direct colour,\n") + c.says + DIRECT +
                                       "\tuse=xterm-256color,\n",
                                   "varn-direct");
        start_in_shell(prefix);
        ASSERT_TRUE(tmux_wait_for(&session, "Written and designed")) << c.what << tmux_capture(&session);
        settled_screen();
        // The title art bright red, the menu's frame bright white on blue,
        // the bar on red, the credit yellow, each as its exact RGB value.
        auto rows = screen();
        ASSERT_GE(rows.size(), 25u);
        for (auto& row : rows)
            row.resize(80, ShownCell{"", -2, -2, false, false});
        EXPECT_EQ(rows[0][5].foreground, 9) << c.what;
        EXPECT_EQ(rows[8][24].foreground, 15) << c.what;
        EXPECT_EQ(rows[8][24].background, BLUE) << c.what;
        EXPECT_EQ(rows[24][0].foreground, 11) << c.what;
        EXPECT_TRUE(bar_on_entry(rows, 0)) << c.what << tmux_capture(&session, true);
        EXPECT_NE(tmux_capture(&session, true).find("38;2;255;85;85"), std::string::npos) << c.what;
        tmux_send_bytes(&session, repeat(DOWN, 4) + "\r");
        expect_given_back("0", c.what);
        end_session();
    }
}

// ------------------------------------------------------------ the line-drawing set

// The character set selected at each byte of a terminal's output, for the
// three ways entries select the line-drawing set: SO and SI, ESC ( 0 and
// ESC ( B, SGR 11 and 10. Returns the bytes written while it was selected,
// with a mark for every byte at or above 0x80 written while it was not.
struct SetUse {
    std::string in_set;    // the bytes written in the line-drawing set
    int high_outside = 0;  // bytes >= 0x80 written in the normal set
    int merged_colours = 0;  // SGRs that set a foreground and a background at once
};

static SetUse set_use(const std::string& bytes)
{
    SetUse use;
    bool in_set = false;
    for (size_t i = 0; i < bytes.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == 0x0E || c == 0x0F) {
            in_set = c == 0x0E;
        } else if (c == 0x1B && i + 2 < bytes.size() && bytes[i + 1] == '(') {
            in_set = bytes[i + 2] == '0';
            i += 2;
        } else if (c == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == '[') {
            size_t end = bytes.find_first_not_of("0123456789;:?", i + 2);
            if (end == std::string::npos)
                break;
            if (bytes[end] == 'm') {
                std::string parameters = ";" + bytes.substr(i + 2, end - i - 2) + ";";
                if (parameters.find(";11;") != std::string::npos)
                    in_set = true;
                if (parameters.find(";10;") != std::string::npos)
                    in_set = false;
                bool fore = false, back = false;
                for (char digit = '0'; digit <= '7'; ++digit) {
                    fore = fore || parameters.find(std::string(";3") + digit + ";") != std::string::npos;
                    back = back || parameters.find(std::string(";4") + digit + ";") != std::string::npos;
                }
                use.merged_colours += fore && back;
            }
            i = end;
        } else if (in_set) {
            use.in_set += static_cast<char>(c);
        } else if (c >= 0x80) {
            ++use.high_outside;
        }
    }
    return use;
}

// Outside UTF-8 the lines come from the terminal's own set: no space is
// ever sent while it is selected (terminals draw one as a glyph of the set),
// and after every reset (ansi's sgr0 leaves the set too) the set is
// selected again before the next line. ansi's attributes go out merged.
TEST_F(Entries, TheLineDrawingSetHoldsOnlyLinesAfterEveryReset)
{
    struct Case {
        const char* term;
        bool high_lines;  // the set's lines are bytes above 0x80 (ansi's code page)
    };
    for (const Case& c : {Case{"ansi", true}, Case{"vt100", false}, Case{"xterm", false}}) {
        make_package();
        record(std::string("TERM=") + c.term + " ", "C");
        ASSERT_TRUE(record_until(&recording, "designed")) << c.term;
        // The bar down and back, then QUIT.
        for (int i = 0; i < 4; ++i)
            record_type(&recording, DOWN);
        record_type(&recording, UP + UP + UP + UP);
        record_type(&recording, repeat(DOWN, 4) + "\r");
        int status = record_end(&recording);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.term;
        SetUse use = set_use(recording.output);
        EXPECT_FALSE(use.in_set.empty()) << c.term;
        EXPECT_EQ(use.in_set.find(' '), std::string::npos) << c.term << ": a space in the line-drawing set";
        if (c.high_lines) {
            EXPECT_EQ(use.high_outside, 0) << c.term << ": a line written outside the line-drawing set";
            EXPECT_GT(use.merged_colours, 0) << c.term << ": no merged SGR";
        }
        end_session();
    }
}

// An acsc that maps lines to control bytes (or to a space) would move the
// cursor or start a sequence: those glyphs are drawn as their stand-ins,
// and the screen holds.
TEST_F(Entries, LinesAcscMapsToControlBytesAreDrawnAsStandIns)
{
    make_package();
    std::string prefix = entry("varn-acsc|acsc onto control bytes,\n"
                               "\tacsc=q\\nx\\rl\\Ek^Gm\\sjjttuuvvwwnn,\n\tuse=xterm,\n",
                               "varn-acsc");
    std::string script = "LC_ALL=C " + prefix + LAUNCHER + "; echo LAUNCHER-EXIT $?; sleep 60";
    ASSERT_TRUE(tmux_start(&session, 80, 25, script, dir));
    ASSERT_TRUE(tmux_wait_for(&session, "Written and designed")) << tmux_capture(&session);
    settled_screen();
    auto rows = screen();
    ASSERT_GE(rows.size(), 25u);
    for (auto& row : rows)
        row.resize(80, ShownCell{"", -2, -2, false, false});
    // The menu's frame: corners and lines as stand-ins where acsc maps them
    // to controls, from the set where it maps them to its own.
    EXPECT_EQ(rows[8][24].glyph, "+");
    EXPECT_EQ(rows[8][25].glyph, "-");
    EXPECT_EQ(rows[9][24].glyph, "|");
    EXPECT_EQ(rows[20][55].glyph, "┘");
    EXPECT_EQ(rows[20][24].glyph, "+");
    EXPECT_EQ(rows[10][26].glyph + rows[10][27].glyph + rows[10][28].glyph, "BEG");
    EXPECT_EQ(rows[23][0].glyph, "P");
    tmux_send_bytes(&session, DOWN);
    EXPECT_TRUE(wait_bar_on(1)) << tmux_capture(&session, true);
}

// ------------------------------------------------------------ the screen's cells

// ansi wraps at once at its last column (am without xenl), yet it can
// insert: the bottom-right cell is placed by an insert, and nothing scrolls.
TEST_F(Entries, TheBottomRightCellIsPlacedOnATerminalThatWrapsAtOnce)
{
    make_package();
    std::string script = "TERM=ansi " + std::string(LAUNCHER) + "; echo LAUNCHER-EXIT $?; sleep 60";
    ASSERT_TRUE(tmux_start(&session, 80, 25, script, dir));
    ASSERT_TRUE(tmux_wait_for(&session, "Written and designed")) << tmux_capture(&session);
    settled_screen();
    auto rows = screen();
    ASSERT_GE(rows.size(), 25u);
    ASSERT_GE(rows[24].size(), 80u) << tmux_capture(&session, true);
    // The screen's black there, not the terminal's own colours a skipped
    // cell keeps; the title art still on the first row.
    EXPECT_EQ(rows[24][79].background, 0) << tmux_capture(&session, true);
    EXPECT_EQ(rows[24][78].background, 0);
    EXPECT_EQ(rows[0][5].glyph, "║");
    EXPECT_EQ(rows[24][0].glyph, "W");
}

// Without clear (avatar's kind) the terminal is cleared from its top left
// to its end (ed), else by erasing each line, else by writing the blanks:
// nothing of what was there before stays under the screen, after QUIT or
// after a crash.
TEST_F(Entries, AnEntryWithoutClearIsClearedByBlanks)
{
    for (const char* lacks : {"clear@, ", "clear@, ed@, ", "clear@, ed@, el@, ech@, "}) {
        make_package();
        std::string prefix = entry(std::string("varn-no-clear|no clear,\n\t") + lacks +
                                       "smcup@, rmcup@, use=xterm-256color,\n",
                                   "varn-no-clear");
        std::string script = "for i in $(seq 40); do echo LEFTOVER-$i-LEFTOVER-LEFTOVER-LEFTOVER-LEFTOVER-LEFTOVER-"
                             "LEFTOVER-LEFTOVER-LEFTOVER; done; " +
                             prefix + LAUNCHER + "; echo LAUNCHER-EXIT $?; sleep 60";
        ASSERT_TRUE(tmux_start(&session, 100, 30, script, dir));
        ASSERT_TRUE(tmux_wait_for(&session, "Written and designed")) << lacks << tmux_capture(&session);
        settled_screen();
        EXPECT_EQ(tmux_capture(&session).find("LEFTOVER"), std::string::npos) << lacks << tmux_capture(&session);
        tmux_send_bytes(&session, repeat(DOWN, 4) + "\r");
        ASSERT_TRUE(tmux_wait_for(&session, "LAUNCHER-EXIT 0")) << lacks << tmux_capture(&session);
        std::string after_quit = tmux_capture(&session);
        EXPECT_EQ(after_quit.find("LEFTOVER"), std::string::npos) << lacks << after_quit;
        EXPECT_EQ(after_quit.find("BEGIN NEW GAME"), std::string::npos) << lacks << after_quit;
        end_session();
    }
    // The fatal path's one string clears too, where the entry has ed.
    make_package();
    std::string prefix = entry("varn-no-clear|no clear,\n\tclear@, smcup@, rmcup@, use=xterm-256color,\n",
                               "varn-no-clear");
    std::string script = prefix + LAUNCHER + "; echo LAUNCHER-EXIT $?; sleep 60";
    ASSERT_TRUE(tmux_start(&session, 80, 25, script, dir));
    ASSERT_TRUE(tmux_wait_for(&session, "Written and designed")) << tmux_capture(&session);
    shell_output("kill -SEGV " + launcher_pid());
    ASSERT_TRUE(tmux_wait_for(&session, "LAUNCHER-EXIT 139")) << tmux_capture(&session);
    EXPECT_EQ(tmux_capture(&session).find("BEGIN NEW GAME"), std::string::npos) << tmux_capture(&session);
}

// A parameter's byte may be a "$" and the next a "<" (coco3's row 4): the
// expansion goes out as it stands, never read as padding. Here csr ends in
// a byte of its second parameter, "$" for the full region of 25 rows (counted from 1), and
// "<2>" after it.
TEST_F(Entries, AParametersBytesAreNeverTakenAsPadding)
{
    make_package();
    std::string prefix =
        entry("varn-dollar|a parameter byte before <,\n\tcsr=\\E[%i%p1%d;%p2%dr%p2%{11}%+%c<2>,\n\tuse=xterm,\n",
              "varn-dollar");
    record(prefix);
    ASSERT_TRUE(record_until(&recording, "designed"));
    record_type(&recording, repeat(DOWN, 4) + "\r");
    record_end(&recording);
    // The region reset at exit, as the expansion has it.
    EXPECT_NE(recording.output.find("\033[1;25r$<2>"), std::string::npos) << recording.output;
}

// ------------------------------------------------------------ hostile entries

// Padding absurdly long on a terminal without flow control slows the
// screen but never holds it, and Ctrl-C and SIGTERM end the launcher at
// once, the terminal given back.
TEST_F(Entries, AbsurdPaddingNeitherStallsTheScreenNorHoldsOffAnEnd)
{
    struct Case {
        const char* padded;
        bool by_key;  // Ctrl-C, else SIGTERM
    };
    const Case cases[] = {{"clear=\\E[H\\E[2J$<99999>", true}, {"cup=\\E[%i%p1%d;%p2%dH$<99999>", false}};
    for (const Case& c : cases) {
        make_package();
        std::string prefix = entry(std::string("varn-padded|absurd padding,\n\txon@, ") + c.padded +
                                       ",\n\tuse=xterm-256color,\n",
                                   "varn-padded");
        start_in_shell(prefix);
        if (c.by_key) {
            ASSERT_TRUE(tmux_wait_for(&session, "Written and designed", 10000)) << c.padded << tmux_capture(&session);
            tmux_send_keys(&session, "C-c");
            expect_given_back("130", c.padded);
        } else {
            // Under way, its first screen still far from drawn.
            ASSERT_TRUE(poll_until([&] { return !launcher_pid().empty(); }, 5000)) << c.padded;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            shell_output("kill -TERM " + launcher_pid());
            expect_given_back("143", c.padded);
        }
        end_session();
    }
}

// What cannot be undone is not done: a cursor hidden without cnorm, an
// alternate screen without rmcup, attributes and colours without sgr0 and
// op. The shell gets its cursor, its screen and its colours back.
TEST_F(Entries, WhatTheEntryCannotUndoIsNeverDone)
{
    struct Case {
        const char* lacks;
        bool cursor_shown;  // while the launcher runs
        bool alternate;     // the alternate screen taken
        bool coloured;      // cells in colours
    };
    const Case cases[] = {
        {"cnorm@", true, true, true}, {"rmcup@", false, false, true}, {"sgr0@, op@", false, true, false}};
    for (const Case& c : cases) {
        make_package();
        std::string prefix = entry(std::string("varn-one-way|no way back,\n\t") + c.lacks +
                                       ", use=xterm-256color,\n",
                                   "varn-one-way");
        start_in_shell(prefix);
        ASSERT_TRUE(tmux_wait_for(&session, "Written and designed")) << c.lacks << tmux_capture(&session);
        settled_screen();
        EXPECT_EQ(tmux_format(&session, "#{cursor_flag}"), c.cursor_shown ? "1" : "0") << c.lacks;
        EXPECT_EQ(tmux_format(&session, "#{alternate_on}"), c.alternate ? "1" : "0") << c.lacks;
        bool coloured = false;
        for (const auto& row : screen()) {
            for (const ShownCell& cell : row)
                coloured = coloured || cell.foreground >= 0 || cell.background >= 0 || cell.bold;
        }
        EXPECT_EQ(coloured, c.coloured) << c.lacks;
        tmux_send_bytes(&session, repeat(DOWN, 4) + "\r");
        expect_given_back("0", c.lacks);
        for (const auto& row : screen()) {
            for (const ShownCell& cell : row)
                ASSERT_TRUE(cell.foreground < 0 && cell.background < 0 && !cell.bold && !cell.reverse)
                    << c.lacks << "\n" << tmux_capture(&session, true);
        }
        end_session();
    }
}

// cnorm and rmcup of some hundreds of bytes each: the string the fatal path
// writes holds them whole, and a crash gives the cursor and the shell's
// screen back.
TEST_F(Entries, LongRestoreStringsSurviveACrash)
{
    make_package();
    std::string filler = repeat("\\E[0m", 60);
    std::string prefix = entry("varn-long|long restore strings,\n\tcnorm=" + filler + "\\E[?12l\\E[?25h,\n\trmcup=" +
                                   filler + "\\E[?1049l\\E[23;0;0t,\n\tuse=xterm-256color,\n",
                               "varn-long");
    start_in_shell(prefix);
    ASSERT_TRUE(tmux_wait_for(&session, "Written and designed")) << tmux_capture(&session);
    settled_screen();
    EXPECT_EQ(tmux_format(&session, "#{alternate_on}#{cursor_flag}"), "10");
    shell_output("kill -SEGV " + launcher_pid());
    expect_given_back("139", "after a crash");
    EXPECT_NE(tmux_capture(&session).find("SHELL-BEFORE"), std::string::npos) << tmux_capture(&session);
}

// ------------------------------------------------------------ ambiguous width

// A terminal that draws the glyphs of ambiguous width two cells wide (a CJK
// setup) says so where the cursor stands after one: the launcher then
// draws stand-ins for them. No answer is narrow. A key typed during the
// wait is the menu's all the same.
TEST_F(Entries, LineGlyphsDrawnWideAreReplacedByStandIns)
{
    struct Case {
        const char* lang;
        const char* answer;  // to the first cursor report asked, "" for none
        bool wide;
    };
    const Case cases[] = {{"C.UTF-8", "\033[2;3R", true},
                          {"C.UTF-8", "\033[2;2R", false},
                          {"C.UTF-8", "", false},
                          {"C", "\033[2;3R", true},
                          {"C", "\033[2;2R", false}};
    for (const Case& c : cases) {
        std::string what = std::string(c.lang) + " answer '" + (c.answer + (*c.answer != 0)) + "'";
        make_package();
        record("TERM=xterm-256color ", c.lang);
        ASSERT_TRUE(record_until(&recording, "\033[6n")) << what;
        size_t asked = recording.output.size();
        // Down typed before the answer, Enter once the screen shows: the
        // file picker of PLAY SCENARIO.
        record_type(&recording, DOWN);
        if (*c.answer != 0)
            record_type(&recording, c.answer);
        ASSERT_TRUE(record_until(&recording, "designed", asked)) << what;
        record_type(&recording, "\r");
        EXPECT_TRUE(record_until(&recording, "siege", asked)) << what;
        std::string drawn = recording.output.substr(asked);
        bool utf8_lines = drawn.find("\xE2\x95") != std::string::npos || drawn.find("\xE2\x94") != std::string::npos;
        bool line_set = drawn.find("\033(0") != std::string::npos;
        if (std::string(c.lang) == "C")
            EXPECT_EQ(line_set, !c.wide) << what;
        else
            EXPECT_EQ(utf8_lines, !c.wide) << what;
        record_end(&recording, 0);
        end_session();
    }
}
