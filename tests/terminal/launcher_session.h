// The launcher in a real terminal emulator, on a package folder of its own:
// the fixture shared by the end-to-end and the fault tests.
#pragma once

#include "tests/terminal/tmux_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

inline void write_file(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

inline std::string repeat(const std::string& text, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

// The launcher's own name, which begins each line it writes outside the
// screen.
inline std::string program_name()
{
    std::string path = LAUNCHER;
    return path.substr(path.rfind('/') + 1);
}

inline const std::string DOWN = "\x1b[B";
inline const std::string UP = "\x1b[A";

// Rows of the menu's entries on the screen, and where the file window's
// names start.
constexpr int FIRST_ENTRY_ROW = 10;
constexpr int ENTRY_SPACING = 2;
constexpr int FILE_ROW = 5;
constexpr int FILE_COLUMN = 10;

// Terminal colours of the cells that matter (the bar is white on red).
constexpr int RED = 1;
constexpr int BLUE = 4;

// Polls done every 20 ms until it holds (true) or timeout_ms passes (false).
template <typename Condition>
inline bool poll_until(Condition done, int timeout_ms)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

struct LauncherSession : ::testing::Test {
    TmuxSession session;
    std::string dir;
    std::string title_screen;  // the title screen as first shown, escapes and all
    // The screen shows the PC's black background and light grey foreground
    // as the terminal's own colours (Wine's console does): a cell checked
    // for them matches the terminal's default too.
    bool black_is_default = false;

    // A package folder: the stand-in under each program's name but those in
    // missing, the misbehaving child as mapgen.exe when asked, and the
    // files named.
    void make_package(const std::string& missing = "", bool misbehaving_mapgen = false,
                      const std::vector<std::string>& files = {"RIVER.SCE", "siege.sce", "ISLANDS.MAP",
                                                               "oldgame.gme"})
    {
        dir = temporary_folder();
        ASSERT_FALSE(dir.empty());
        for (const char* program : {"varn.exe", "select.exe", "mapgen.exe"}) {
            if (missing.find(program) != std::string::npos)
                continue;
            bool child = misbehaving_mapgen && std::string(program) == "mapgen.exe";
            shell_output(std::string("cp ") + (child ? MISBEHAVING_CHILD : STAND_IN) + " " + dir + "/" + program);
        }
        for (const std::string& file : files)
            write_file(dir + "/" + file, "");
    }

    // Starts the launcher in the package, run as prefix + LAUNCHER, in a
    // shell that records the terminal's modes before and after and the exit
    // status. With job_control the shell is one a person would have: Ctrl-Z
    // stops the launcher and gives the shell the terminal, which records the
    // modes it finds in .stopped, prints STOPPED and the stopped job's
    // status, waits for a line and brings the launcher back with fg. With
    // from_script the launcher is started by a script of its own (sh -c,
    // not exec), which passes its status on. Without fg_after_stop the shell
    // with job control goes on as the plain one does, for a test that ends
    // the launcher without a stop.
    // The pane's terminal type is term.
    // The plain shell around the launcher that start() uses, for a test
    // that starts the pane itself (at another size, say).
    static std::string plain_shell()
    {
        return "trap true INT; echo SHELL-BEFORE; stty -g > .before; " LAUNCHER
               "; echo LAUNCHER-EXIT $?; stty -g > .after; sleep 60";
    }

    void start(const std::string& prefix = "", bool job_control = false, bool from_script = false,
               bool fg_after_stop = true, const std::string& term = "tmux-256color")
    {
        std::string script = job_control ? "set -m; trap true INT; " : "trap true INT; ";
        std::string launcher = prefix + LAUNCHER;
        if (from_script)
            launcher = "sh -c '" + launcher + "; status=$?; exit $status'";
        script += "echo SHELL-BEFORE; stty -g > .before; " + launcher;
        // The modes the launcher left on stopping go to .stopped; then the
        // shell takes its own again, as an interactive one does, so that its
        // read waits for the line even after a stop nobody could catch.
        if (job_control && fg_after_stop)
            script += "; stopped=$?; stty -g > .stopped; echo STOPPED $stopped; stty \"$(cat .before)\"; read line; fg";
        script += "; echo LAUNCHER-EXIT $?; stty -g > .after; sleep 60";
        ASSERT_TRUE(tmux_start(&session, 80, 25, script, dir, term));
        ASSERT_TRUE(tmux_wait_for(&session, "BEGIN NEW GAME")) << tmux_capture(&session);
        ASSERT_TRUE(tmux_wait_for(&session, "Written and designed"));
        title_screen = settled_screen();
        check_title_screen();
    }

    std::vector<std::vector<ShownCell>> screen() { return parse_screen(tmux_capture(&session, true)); }

    // Cells in the terminal's own colours read as light grey on black, as
    // a screen that shows those two as the terminal's own has them.
    static void read_default_as_black(std::vector<ShownCell>& row)
    {
        for (ShownCell& cell : row) {
            if (cell.background == -1)
                cell.background = 0;
            if (cell.foreground == -1)
                cell.foreground = 7;
        }
    }

    // The cells of the title screen that show it whole: title art in light
    // red, the menu box white on blue with the bar on the first entry, the
    // credits in bright white and yellow.
    void check_title_screen()
    {
        auto rows = parse_screen(title_screen);
        ASSERT_GE(rows.size(), 25u);
        for (auto& row : rows) {
            row.resize(80, ShownCell{"", -2, -2, false, false});
            if (black_is_default)
                read_default_as_black(row);
        }
        EXPECT_EQ(rows[0][5].glyph, "║");
        EXPECT_EQ(rows[0][5].foreground, 9);
        EXPECT_EQ(rows[4][73].glyph, "╝");
        EXPECT_EQ(rows[8][24].glyph, "┌");
        EXPECT_EQ(rows[20][55].glyph, "┘");
        EXPECT_EQ(rows[8][24].foreground, 15);
        EXPECT_EQ(rows[8][24].background, BLUE);
        EXPECT_TRUE(bar_on_entry(rows, 0));
        EXPECT_EQ(rows[23][0].glyph, "P");
        EXPECT_EQ(rows[23][0].foreground, 15);
        EXPECT_EQ(rows[24][0].glyph, "W");
        EXPECT_EQ(rows[24][0].foreground, 11);
        EXPECT_EQ(rows[24][79].background, 0);
    }

    // Whether the bar covers menu entry entry (0-4) and no other: in red,
    // or on a monochrome terminal in reverse video.
    static bool bar_on_entry(const std::vector<std::vector<ShownCell>>& rows, int entry, bool monochrome = false)
    {
        if (rows.size() < 25)
            return false;
        for (int e = 0; e < 5; ++e) {
            const auto& row = rows[FIRST_ENTRY_ROW + e * ENTRY_SPACING];
            if (row.size() < 55)
                return false;
            if (monochrome) {
                if (row[25].reverse != (e == entry) || row[54].reverse != (e == entry))
                    return false;
                continue;
            }
            int want = e == entry ? RED : BLUE;
            if (row[25].background != want || row[54].background != want)
                return false;
        }
        return true;
    }

    // Polls until the bar stands on entry.
    bool wait_bar_on(int entry, int timeout_ms = 10000)
    {
        return poll_until([&] { return bar_on_entry(screen(), entry); }, timeout_ms);
    }

    // The screen once it has stopped changing, escapes and all.
    std::string settled_screen()
    {
        std::string last = tmux_capture(&session, true);
        for (int i = 0; i < 100; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::string now = tmux_capture(&session, true);
            if (now == last)
                break;
            last = now;
        }
        return last;
    }

    // What a player sees of a captured screen, cell by cell: each glyph in
    // its colours and attributes, a blank only by its background (its
    // foreground, bold and blink cannot be seen), rows as wide as the pane.
    // With black_is_default, the terminal's own colours read as light grey
    // on black (read_default_as_black).
    static std::string visible_screen(const std::string& captured, size_t columns = 80,
                                      bool black_is_default = false)
    {
        std::string text;
        for (auto row : parse_screen(captured)) {
            row.resize(std::max(row.size(), columns), ShownCell{" ", -1, -1, false, false});
            if (black_is_default)
                read_default_as_black(row);
            for (const ShownCell& cell : row) {
                bool blank = (cell.glyph == " " || cell.glyph.empty()) && !cell.reverse;
                text += (cell.glyph.empty() ? " " : cell.glyph) + "/" + std::to_string(cell.background);
                if (!blank)
                    text += "," + std::to_string(cell.foreground) + (cell.bold ? "b" : "") + (cell.blink ? "k" : "") +
                            (cell.reverse ? "r" : "");
                text += " ";
            }
            text += "\n";
        }
        return text;
    }

    // Polls until the screen shows exactly what want shows.
    bool wait_screen(const std::string& want, int timeout_ms = 5000)
    {
        std::string wanted = visible_screen(want);
        return poll_until([&] { return visible_screen(tmux_capture(&session, true)) == wanted; }, timeout_ms);
    }

    // Types bytes all at once, as a paste: through a tmux buffer, whatever
    // their number.
    void paste(const std::string& bytes)
    {
        std::string file = dir + "/.paste";
        write_file(file, bytes);
        shell_output("tmux -L " + session.socket + " load-buffer -b burst " + file + " \\; paste-buffer -b burst -d -r -t 0");
    }

    // Polls until the misbehaving child has left its mark.
    bool child_ran()
    {
        return poll_until([&] { return static_cast<bool>(std::ifstream(dir + "/.child-ran")); }, 5000);
    }

    // The launcher's process: the oldest of its name in the pane's session
    // (a child between its fork and its exec has the name too).
    std::string launcher_pid()
    {
        std::string pid = shell_output("pgrep -o -x -s " + session.leader + " " + program_name().substr(0, 15));
        while (!pid.empty() && pid.back() == '\n')
            pid.pop_back();
        return pid;
    }

    bool launcher_running() { return tmux_capture(&session).find("LAUNCHER-EXIT") == std::string::npos; }

    // After the launcher ended with status: the terminal is back as found.
    void expect_terminal_given_back(const std::string& status, const std::string& what)
    {
        ASSERT_TRUE(tmux_wait_for(&session, "LAUNCHER-EXIT " + status)) << what << "\n" << tmux_capture(&session);
        ASSERT_TRUE(tmux_wait_for(&session, "SHELL-BEFORE")) << what << "\n" << tmux_capture(&session);
        // The shell writes .after just after the status line.
        for (int i = 0; i < 100 && read_file(dir + "/.after").empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(read_file(dir + "/.before"), read_file(dir + "/.after")) << what;
        EXPECT_FALSE(read_file(dir + "/.before").empty()) << what;
        EXPECT_EQ(tmux_format(&session, "#{alternate_on}#{cursor_flag}"), "01") << what;
        EXPECT_EQ(tmux_format(&session, "#{mouse_any_flag}"), "0") << what << ": mouse reporting left on";
    }

    // Ends the launcher with QUIT from the title screen and checks what it
    // gave back.
    void quit_and_check(const std::string& what)
    {
        tmux_send_bytes(&session, repeat(DOWN, 4) + "\r");
        expect_terminal_given_back("0", what);
    }

    // Ends the session and removes its package, for a test that runs several.
    void end_session()
    {
        tmux_stop(&session);
        if (!dir.empty())
            shell_output("chmod -R u+rwx " + dir + " 2>/dev/null; rm -rf " + dir);
        dir.clear();
    }

    void TearDown() override { end_session(); }
};
