/*
 * Runs programs in private tmux servers and turns captured panes into cells that tests can
 * compare. Calls on a session build shell command lines for shell_output, so a failing tmux shows
 * up as empty output. tmux_start names the server, starts the pane, reads the pane's process id
 * and only then forks the watcher, whose clean-up command needs both. Sending, waiting, capturing
 * and resizing work on that server until tmux_stop kills it, lets the watcher finish and checks
 * what is left. parse_screen shares none of this state: it works on captured text alone.
 */
#include "tests/terminal/tmux_session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Makes one shell word of the text. Between single quotes only the quote itself is special, so
// each one closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
static std::string quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string temporary_folder()
{
    // mkdtemp writes the chosen name over the X's, so this must be a writable array.
    char name[] = "/tmp/terminal-test-XXXXXX";
    return mkdtemp(name) ? name : "";
}

std::string shell_output(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char buffer[4096];
    size_t got;
    // Reads to end of file, which comes once nothing holds the pipe's write end any more. Only
    // standard output arrives here, and the exit status is dropped: callers that need either add
    // 2>&1 or an echo to the command.
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    pclose(pipe);
    return output;
}

// The arguments pass through a shell, so callers quote whatever the shell would otherwise
// interpret.
static std::string tmux(const TmuxSession* session, const std::string& arguments)
{
    return shell_output("tmux -L " + session->socket + " " + arguments + " 2>/dev/null");
}

// The shell command that ends what a session left: every process in the
// sessions of the server's panes and of the first pane (whose pane may be
// gone), then the server.
static std::string cleanup_command(const std::string& socket, const std::string& leader)
{
    std::string tmux = "tmux -L " + socket;
    // The panes have to be listed before kill-server, as afterwards nothing could name them. The
    // list is expanded once, before the first kill, so panes that vanish during the loop do not
    // shorten it. An empty leader just leaves the panes.
    return "for s in " + leader + " $(" + tmux + " list-panes -a -F '#{pane_pid}' 2>/dev/null); do "
           "for p in $(ps -o pid= -s $s); do kill -KILL $p; done; done 2>/dev/null; " +
           tmux + " kill-server 2>/dev/null; true";
}

// Starts the session's watcher: a process outside the test's process tree
// (which a killed test's runner kills with it) that waits until the test
// closes its end of a pipe, or ends, and then runs the clean-up.
static void start_watcher(TmuxSession* session)
{
    // The watcher reads wake and the test reads done; nothing is ever written to either, only
    // their closing counts. O_CLOEXEC keeps programs the test runs later from inheriting wake's
    // write end, which would hide the test's end from the watcher. If a pipe cannot be made, the
    // session's descriptors stay -1 and tmux_stop skips them.
    int wake[2], done[2];
    if (pipe2(wake, O_CLOEXEC) != 0)
        return;
    if (pipe2(done, O_CLOEXEC) != 0) {
        close(wake[0]);
        close(wake[1]);
        return;
    }
    std::string command = cleanup_command(session->socket, session->leader);
    pid_t middle = fork();
    if (middle == 0) {
        // A new session, then a second fork whose parent exits at once: the watcher is no child of
        // the test, which reaps only the short-lived middle process.
        setsid();
        if (fork() != 0)
            _exit(0);
        // Only its own two ends: one of another session's pipe held here
        // would keep that watcher waiting.
        for (int fd = 3; fd < 1024; ++fd) {
            // This also closes the watcher's own copy of wake's write end, without which its read
            // would never see end of file.
            if (fd != wake[0] && fd != done[1])
                close(fd);
        }
        int null = open("/dev/null", O_RDWR);
        // Drops the test's standard streams, so that whoever reads the test's output to its end
        // need not wait for the watcher.
        for (int fd = 0; fd < 3; ++fd)
            dup2(null, fd);
        char byte;
        while (read(wake[0], &byte, 1) < 0 && errno == EINTR) {
        }
        // The clean-up runs in a child because exec would close done's write end at once. The
        // watcher keeps it open until the shell has finished, so its closing means the clean-up is
        // over.
        pid_t cleaner = fork();
        if (cleaner == 0) {
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        while (cleaner > 0 && waitpid(cleaner, nullptr, 0) < 0 && errno == EINTR) {
        }
        _exit(0);
    }
    close(wake[0]);
    close(done[1]);
    if (middle > 0)
        waitpid(middle, nullptr, 0);
    session->watcher_wake = wake[1];
    session->watcher_done = done[0];
}

std::string tmux_leftovers(const std::string& socket, const std::string& leader)
{
    // Processes killed a moment ago may take that moment to go; one that
    // has ended and waits to be reaped (a zombie) runs no more.
    std::string left;
    // At most 100 tries 20 ms apart, about two seconds, and no wait at all once the list is empty.
    for (int i = 0; i < 100; ++i) {
        left = leader.empty() ? "" : shell_output("ps -o pid=,stat=,args= -s " + leader + " | awk '$2 !~ /^Z/'");
        if (left.empty())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (shell_output("tmux -L " + socket + " has-session 2>/dev/null && echo up") == "up\n")
        left += "the tmux server " + socket + "\n";
    return left;
}

bool tmux_start(TmuxSession* session, int columns, int rows, const std::string& command,
                const std::string& dir, const std::string& term)
{
    static std::atomic<int> sequence{0};
    // The process id separates test programs running side by side, the counter the sessions within
    // one.
    session->socket = "launcher-test-" + std::to_string(getpid()) + "-" + std::to_string(sequence++);
    // One client call: the server keeps the pane after its program ends, so
    // that tests can read what was left on the screen. The pane's locale is
    // UTF-8 whatever the caller's (an empty LC_ALL or LC_CTYPE counts as
    // unset); a test about the locale sets its own in the command.
    std::string program = "TERM=" + term + " exec sh -c " + quote(command);
    // The shell turns each \; into a bare ; that tmux takes as its command separator.
    // remain-on-exit is set before new-session, so even a program that ends at once leaves its
    // pane. The command is quoted twice, for the shell here and for the one in the pane.
    shell_output("tmux -L " + session->socket + " -f /dev/null start-server \\; set -g remain-on-exit on" +
                 " \\; set -g escape-time 0 \\; new-session -d -x " + std::to_string(columns) + " -y " +
                 std::to_string(rows) + " -c " + quote(dir) + " -e LANG=C.UTF-8 -e LC_ALL= -e LC_CTYPE= " + quote(program) +
                 " >/dev/null 2>&1");
    // Has to precede start_watcher, which copies the leader into its command.
    session->leader = tmux_format(session, "#{pane_pid}");
    start_watcher(session);
    return session->leader.size() > 1;
}

std::string tmux_capture(const TmuxSession* session, bool escapes)
{
    // -N keeps trailing spaces, which may carry a background colour.
    return tmux(session, std::string("capture-pane -p -N ") + (escapes ? "-e " : "") + "-t 0");
}

static bool wait_until(const TmuxSession* session, const std::string& text, bool present, int timeout_ms)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // Looks before checking the clock, so even a timeout of 0 gets one capture. Rows are
        // separated by newlines, so text that wraps onto the next row is not found.
        bool shown = tmux_capture(session).find(text) != std::string::npos;
        if (shown == present)
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool tmux_wait_for(const TmuxSession* session, const std::string& text, int timeout_ms)
{
    return wait_until(session, text, true, timeout_ms);
}

bool tmux_wait_gone(const TmuxSession* session, const std::string& text, int timeout_ms)
{
    return wait_until(session, text, false, timeout_ms);
}

void tmux_send_bytes(const TmuxSession* session, const std::string& bytes)
{
    std::string hex;
    char digits[4];
    // Unsigned, or bytes from 0x80 up would be sign-extended and print more than two digits.
    // Escape [ A goes out as "1b 5b 41 ".
    for (unsigned char byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02x ", byte);
        hex += digits;
    }
    tmux(session, "send-keys -t 0 -H " + hex);
}

void tmux_send_keys(const TmuxSession* session, const std::string& keys)
{
    // Left unquoted on purpose of the format: the shell splits "Down Enter" into two keys.
    tmux(session, "send-keys -t 0 " + keys);
}

std::string tmux_format(const TmuxSession* session, const std::string& format)
{
    // Quoted because an unquoted # at the start of a word begins a shell comment.
    std::string value = tmux(session, "display-message -p -t 0 " + quote(format));
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r'))
        value.pop_back();
    return value;
}

void tmux_resize(const TmuxSession* session, int columns, int rows)
{
    tmux(session, "resize-window -t 0 -x " + std::to_string(columns) + " -y " + std::to_string(rows));
}

void tmux_stop(TmuxSession* session)
{
    if (!session->socket.empty())
        shell_output(cleanup_command(session->socket, session->leader));
    // The watcher finds nothing more to do, and is gone once its end of the
    // second pipe closes.
    if (session->watcher_wake >= 0)
        close(session->watcher_wake);
    if (session->watcher_done >= 0) {
        struct pollfd done = {session->watcher_done, POLLIN, 0};
        // The watcher's exit closes the other end, which poll reports as a hang-up; five seconds
        // is the limit if it does not end.
        poll(&done, 1, 5000);
        close(session->watcher_done);
    }
    // With these at -1 and the names cleared below, a second call does nothing.
    session->watcher_wake = session->watcher_done = -1;
    if (!session->socket.empty()) {
        std::string left = tmux_leftovers(session->socket, session->leader);
        EXPECT_EQ(left, "") << "left running after the session";
    }
    session->socket.clear();
    session->leader.clear();
}

// Applies one SGR parameter list to the running state.
static void apply_sgr(const std::vector<int>& parameters, ShownCell* state)
{
    for (size_t i = 0; i < parameters.size(); ++i) {
        int p = parameters[i];
        if (p == 0) {
            state->foreground = state->background = -1;
            state->bold = state->blink = state->reverse = false;
        } else if (p == 1) {
            state->bold = true;
        } else if (p == 5) {
            state->blink = true;
        } else if (p == 7) {
            state->reverse = true;
        } else if (p == 22) {
            state->bold = false;
        } else if (p == 25) {
            state->blink = false;
        } else if (p == 27) {
            state->reverse = false;
        } else if (p >= 30 && p <= 37) {
            state->foreground = p - 30;
        } else if (p == 39) {
            state->foreground = -1;
        } else if (p >= 40 && p <= 47) {
            state->background = p - 40;
        } else if (p == 49) {
            state->background = -1;
        } else if (p >= 90 && p <= 97) {
            // Bright colours follow the eight normal ones: 94 gives 12.
            state->foreground = p - 90 + 8;
        } else if (p >= 100 && p <= 107) {
            state->background = p - 100 + 8;
        } else if ((p == 38 || p == 48) && i + 2 < parameters.size() && parameters[i + 1] == 5) {
            (p == 38 ? state->foreground : state->background) = parameters[i + 2];
            // Steps over the colour's own parameters; otherwise the 5 in 38;5;12 would be taken as
            // blink.
            i += 2;
        } else if ((p == 38 || p == 48) && i + 4 < parameters.size() && parameters[i + 1] == 2) {
            // Direct colour: the PC colour of exactly that RGB value, else -3.
            static const int PC_RGB[16] = {0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA,
                                           0x00AAAA, 0xAAAAAA, 0x555555, 0xFF5555, 0x55FF55, 0xFFFF55,
                                           0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF};
            // Packs the three parts as 0xRRGGBB: 38;2;170;85;0 gives 0xAA5500, entry 3 of the
            // table.
            int rgb = parameters[i + 2] << 16 | parameters[i + 3] << 8 | parameters[i + 4];
            int colour = -3;
            for (int c = 0; c < 16; ++c)
                colour = PC_RGB[c] == rgb ? c : colour;
            (p == 38 ? state->foreground : state->background) = colour;
            i += 4;
        }
    }
}

// The glyph a character of the VT100 line-drawing set shows ("" when none).
static std::string line_drawing_glyph(char c)
{
    static const char* const glyphs[][2] = {
        {"l", "┌"}, {"k", "┐"}, {"m", "└"}, {"j", "┘"}, {"q", "─"}, {"x", "│"}, {"t", "├"},
        {"u", "┤"}, {"w", "┬"}, {"v", "┴"}, {"n", "┼"}, {"a", "▒"}, {"0", "█"},
    };
    for (const auto& glyph : glyphs) {
        if (glyph[0][0] == c)
            return glyph[1];
    }
    // The caller then treats the character as ordinary text, even while line drawing is on.
    return "";
}

std::vector<std::vector<ShownCell>> parse_screen(const std::string& captured)
{
    std::vector<std::vector<ShownCell>> rows(1);
    // The running state, copied into each cell before its glyph is set. A newline does not reset
    // it, so colours carry over to the next row until a sequence changes them.
    ShownCell state = {"", -1, -1, false, false};
    bool line_drawing = false;
    for (size_t i = 0; i < captured.size();) {
        unsigned char c = static_cast<unsigned char>(captured[i]);
        if (c == '\n') {
            // Each newline opens a row, so text that ends in one yields a last, empty row.
            rows.emplace_back();
            ++i;
        } else if (c == 0x0E || c == 0x0F) {
            line_drawing = c == 0x0E;
            ++i;
        } else if (line_drawing && !line_drawing_glyph(captured[i]).empty()) {
            ShownCell cell = state;
            cell.glyph = line_drawing_glyph(captured[i]);
            rows.back().push_back(cell);
            ++i;
        } else if (c == 0x1B && i + 1 < captured.size() && captured[i + 1] == '[') {
            size_t j = i + 2;
            std::vector<int> parameters;
            int value = 0;
            bool any = false;
            while (j < captured.size() && (std::isdigit(static_cast<unsigned char>(captured[j])) || captured[j] == ';')) {
                if (captured[j] == ';') {
                    parameters.push_back(any ? value : 0);
                    value = 0;
                    any = false;
                } else {
                    value = value * 10 + (captured[j] - '0');
                    any = true;
                }
                ++j;
            }
            // The last parameter has no semicolon after it. A bare ESC[m arrives here with no
            // digits and becomes 0, the full reset.
            parameters.push_back(any ? value : 0);
            if (j < captured.size() && captured[j] == 'm')
                apply_sgr(parameters, &state);
            // j stands on the sequence's final letter; sequences that end in something other than
            // m are passed over without effect.
            i = j + 1;
        } else {
            // The first byte tells the length of a UTF-8 character: "┌" starts with 0xE2, so three
            // bytes make one cell. Cells count characters, so an index equals a screen column only
            // where each character is one column wide.
            size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            ShownCell cell = state;
            cell.glyph = captured.substr(i, length);
            rows.back().push_back(cell);
            i += length;
        }
    }
    return rows;
}
