// Drives a real terminal emulator (tmux) for the tests of the terminal path:
// start a program in a pane of a given size, type at it, read back the screen.
#pragma once

#include <string>
#include <vector>

struct TmuxSession {
    std::string socket;    // the private tmux server of this session
    std::string leader;    // the first pane's process, leader of its session
    int watcher_wake = -1; // its closing (or the test's end) sets the watcher to work
    int watcher_done = -1; // reads end of file once the watcher has ended
};

// Starts command (run by /bin/sh in directory dir) in a detached pane of
// columns x rows, with TERM set to term inside. False when tmux failed.
bool tmux_start(TmuxSession* session, int columns, int rows, const std::string& command,
                const std::string& dir = ".", const std::string& term = "tmux-256color");

// The pane's text, one line per row; with escapes, SGR colour sequences too.
std::string tmux_capture(const TmuxSession* session, bool escapes = false);

// Polls the pane until text shows (true) or timeout_ms passes (false).
bool tmux_wait_for(const TmuxSession* session, const std::string& text, int timeout_ms = 5000);

// Polls until text no longer shows.
bool tmux_wait_gone(const TmuxSession* session, const std::string& text, int timeout_ms = 5000);

// Types raw bytes, exactly as given.
void tmux_send_bytes(const TmuxSession* session, const std::string& bytes);

// Types named keys (tmux key names: "Down", "Enter", "Escape", "C-c").
void tmux_send_keys(const TmuxSession* session, const std::string& keys);

// A tmux format of the pane ("#{alternate_on}", "#{cursor_flag}", "#{pane_pid}").
std::string tmux_format(const TmuxSession* session, const std::string& format);

// Resizes the pane's window.
void tmux_resize(const TmuxSession* session, int columns, int rows);

// Ends the session and its server, and every process left in the sessions
// of its panes. A watcher started with the session does the same when the
// test process ends without stopping it (killed at its timeout, crashed), so
// that no test leaves a tmux server or a launcher behind. A test fails when
// anything is still running afterwards.
void tmux_stop(TmuxSession* session);

// What is left running of a stopped session: its server, and the processes
// of its first pane's session ("" when nothing).
std::string tmux_leftovers(const std::string& socket, const std::string& leader);

// The whole content of a file ("" when it cannot be read).
std::string read_file(const std::string& path);

// A new empty folder under /tmp for what a test leaves behind.
std::string temporary_folder();

// Runs a shell command and returns what it printed.
std::string shell_output(const std::string& command);

// One cell of a captured screen: its glyph and SGR state.
struct ShownCell {
    std::string glyph;   // UTF-8
    int foreground;      // 0-15, or -1 for the terminal's default (RGB: the PC colour of that value, else -3)
    int background;      // 0-15, or -1 for the terminal's default
    bool bold;
    bool blink;
    bool reverse = false;
};

// Parses tmux_capture(session, true) into rows of cells. Characters of the
// terminal's line-drawing set (between SO and SI) come back as the Unicode
// glyphs they show: "lqk" as "┌─┐".
std::vector<std::vector<ShownCell>> parse_screen(const std::string& captured);
