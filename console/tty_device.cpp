// The terminal device: shows ScreenBuffer in a real terminal through
// ncursesw and turns the terminal's input bytes into key words.
//
// This is the only file of the system that includes curses or termios. Its
// jobs: take the terminal (modes, alternate screen, signals), present the
// changed cells, wait for input asleep, hand the terminal to a child and take
// it back, and give it back as it was found on every way out.
#include "console/colours.h"
#include "console/console.h"
#include "console/cp437.h"
#include "console/device.h"
#include "console/key_decode.h"
#include "console/key_queue.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>


#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

// ---------------------------------------------------------------- state

constexpr int PENDING_SIZE = 1024;
constexpr int RESTORE_SIZE = 256;

// Everything the device knows about the terminal.
static struct {
    bool open;                        // between device_open and device_close
    bool have_found_modes;            // found_modes is valid (input is a terminal)
    struct termios found_modes;       // the terminal's modes when we took it
    int term_rows, term_columns;              // the terminal's size
    int origin_row, origin_column;    // where cell (0, 0) of the screen stands
    bool too_small;                   // smaller than 80 x 25: only a notice shows
    bool shown_valid;                 // shown[] matches what the terminal displays
    unsigned char shown[SCREEN_BYTES];  // cells as last sent
    bool cursor_shown;                // whether the terminal's cursor is visible
    int colours;                      // 16, 8, or 0 for a monochrome terminal
    int escape_delay_ms;              // how long an Esc waits for the rest of a sequence
    unsigned char pending[PENDING_SIZE];  // input bytes read but not yet decoded
    int pending_length;
    int wake_pipe[2];                 // written by signal handlers to end a sleep
    SCREEN* screen;                   // the curses screen of the terminal
    char restore[RESTORE_SIZE];       // sent on the fatal path: normal screen, cursor, colours
    int restore_length;
} tty;

// What the signal handlers recorded, acted on by the input loop.
static volatile sig_atomic_t resize_seen;
static volatile sig_atomic_t stop_seen;
static volatile sig_atomic_t ending_signal;

// Signals the device handles, and their dispositions before we took them.
static const int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
static const int FATAL_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
static const int OTHER_SIGNALS[] = {SIGWINCH, SIGTSTP};
static struct sigaction previous_ending[4];
static struct sigaction previous_fatal[5];
static struct sigaction previous_other[2];

// ---------------------------------------------------------------- signals
// Signal handlers are the one registered function POSIX forces on this
// design. They only record what happened and wake the input loop, which acts
// on it; the fatal path alone restores the terminal itself and re-raises.

static void wake_loop()
{
    int saved = errno;
    char byte = 0;
    if (tty.wake_pipe[1] >= 0 && write(tty.wake_pipe[1], &byte, 1) < 0) {
        // A full pipe already holds a wake-up.
    }
    errno = saved;
}

static void on_resize(int)
{
    resize_seen = 1;
    wake_loop();
}

static void on_stop(int)
{
    stop_seen = 1;
    wake_loop();
}

static void on_ending(int signal_number)
{
    ending_signal = signal_number;
    wake_loop();
}

static void on_fatal(int signal_number)
{
    if (tty.restore_length > 0 && write(STDOUT_FILENO, tty.restore, static_cast<size_t>(tty.restore_length)) < 0) {
        // Nothing more can be done for the screen.
    }
    if (tty.have_found_modes)
        tcsetattr(STDIN_FILENO, TCSANOW, &tty.found_modes);
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

static void install(int signal_number, void (*handler)(int), struct sigaction* previous)
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = signal_number == SIGWINCH || signal_number == SIGTSTP ? SA_RESTART : 0;
    sigaction(signal_number, &action, previous);
}

static void install_handlers()
{
    for (int i = 0; i < 4; ++i)
        install(ENDING_SIGNALS[i], on_ending, &previous_ending[i]);
    for (int i = 0; i < 5; ++i)
        install(FATAL_SIGNALS[i], on_fatal, &previous_fatal[i]);
    install(SIGWINCH, on_resize, &previous_other[0]);
    install(SIGTSTP, on_stop, &previous_other[1]);
}

static void restore_handlers()
{
    for (int i = 0; i < 4; ++i)
        sigaction(ENDING_SIGNALS[i], &previous_ending[i], nullptr);
    for (int i = 0; i < 5; ++i)
        sigaction(FATAL_SIGNALS[i], &previous_fatal[i], nullptr);
    sigaction(SIGWINCH, &previous_other[0], nullptr);
    sigaction(SIGTSTP, &previous_other[1], nullptr);
}

// ---------------------------------------------------------------- output

// The constant string that puts a terminal back on the fatal path.
static void build_restore_string()
{
    const char* parts[] = {tigetstr("sgr0"), tigetstr("cnorm"), tigetstr("rmcup")};
    tty.restore_length = 0;
    for (const char* part : parts) {
        if (part == nullptr || part == reinterpret_cast<const char*>(-1))
            continue;
        int length = static_cast<int>(std::strlen(part));
        if (tty.restore_length + length >= RESTORE_SIZE)
            continue;
        std::memcpy(tty.restore + tty.restore_length, part, static_cast<size_t>(length));
        tty.restore_length += length;
    }
}

// Colour pairs: one per (foreground, background) in terminal colours. Cells
// whose text is invisible (same colour on both) borrow another pair and show
// a blank, so that 8-colour terminals with 64 pairs need only 56 of them.
static int pair_number(int foreground, int background)
{
    if (tty.colours >= 16)
        return 1 + background * 16 + foreground;
    return 1 + background * 8 + foreground;
}

static void set_up_colours()
{
    tty.colours = 0;
    if (!has_colors() || start_color() == ERR)
        return;
    if (COLORS >= 16 && COLOR_PAIRS > 128)
        tty.colours = 16;
    else if (COLORS >= 8 && COLOR_PAIRS >= 64)
        tty.colours = 8;
    else
        return;
    for (int background = 0; background < 8; ++background) {
        for (int foreground = 0; foreground < tty.colours; ++foreground) {
            if (foreground == background)
                continue;
            int pair = pair_number(foreground, background);
            if (pair < COLOR_PAIRS)
                init_pair(static_cast<short>(pair), static_cast<short>(foreground), static_cast<short>(background));
        }
    }
}

// Puts one cell on the curses screen.
static void draw_cell(int column, int row)
{
    unsigned char character = ScreenBuffer[(row * SCREEN_COLUMNS + column) * 2];
    unsigned char attribute = ScreenBuffer[(row * SCREEN_COLUMNS + column) * 2 + 1];
    wchar_t glyph[2] = {static_cast<wchar_t>(CP437_GLYPHS[character]), 0};
    attr_t attrs = A_NORMAL;
    short pair = 0;
    if (tty.colours > 0) {
        CellColours colours = cell_colours(attribute, tty.colours);
        if (colours.foreground == colours.background) {
            glyph[0] = L' ';
            colours.foreground = (colours.background + 7) % 8;
            colours.bold = false;
        }
        pair = static_cast<short>(pair_number(colours.foreground, colours.background));
        if (colours.bold)
            attrs |= A_BOLD;
        if (colours.blink)
            attrs |= A_BLINK;
    } else {
        // Monochrome: a coloured background reads as reverse, bright as bold.
        if (attribute & 0x70)
            attrs |= A_REVERSE;
        if (attribute & 0x08)
            attrs |= A_BOLD;
        if (attribute & 0x80)
            attrs |= A_BLINK;
    }
    cchar_t cell;
    setcchar(&cell, glyph, attrs, pair, nullptr);
    mvadd_wch(tty.origin_row + row, tty.origin_column + column, &cell);
}

static const char TOO_SMALL_TEXT[] = "Please make this window at least 80 columns by 25 rows.";

// Lays the screen out for the terminal's current size and repaints it all.
static void lay_out()
{
    tty.too_small = tty.term_rows < SCREEN_ROWS || tty.term_columns < SCREEN_COLUMNS;
    tty.origin_row = tty.too_small ? 0 : (tty.term_rows - SCREEN_ROWS) / 2;
    tty.origin_column = tty.too_small ? 0 : (tty.term_columns - SCREEN_COLUMNS) / 2;
    tty.shown_valid = false;
    erase();
    clearok(curscr, TRUE);
    if (tty.too_small) {
        attrset(A_NORMAL);
        mvaddnstr(0, 0, TOO_SMALL_TEXT, tty.term_columns);
    }
}

static void read_size()
{
    struct winsize size;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        tty.term_rows = size.ws_row;
        tty.term_columns = size.ws_col;
    } else {
        tty.term_rows = LINES;
        tty.term_columns = COLS;
    }
    resizeterm(tty.term_rows, tty.term_columns);
    tty.term_rows = LINES;
    tty.term_columns = COLS;
}

static bool cursor_wanted()
{
    return cursor_shape.start <= cursor_shape.end && cursor_shape.start < 16;
}

// Sends what changed; returns whether anything did.
static bool present(bool force)
{
    bool changed = false;
    if (!tty.too_small) {
        for (int row = 0; row < SCREEN_ROWS; ++row) {
            for (int column = 0; column < SCREEN_COLUMNS; ++column) {
                int offset = (row * SCREEN_COLUMNS + column) * 2;
                if (tty.shown_valid && tty.shown[offset] == ScreenBuffer[offset] &&
                    tty.shown[offset + 1] == ScreenBuffer[offset + 1])
                    continue;
                draw_cell(column, row);
                changed = true;
            }
        }
        std::memcpy(tty.shown, ScreenBuffer, sizeof tty.shown);
        tty.shown_valid = true;
    }
    bool cursor = cursor_wanted() && !tty.too_small;
    if (cursor != tty.cursor_shown) {
        curs_set(cursor ? 1 : 0);
        tty.cursor_shown = cursor;
        changed = true;
    }
    if (changed || force) {
        // A hidden cursor stays where the last cell left it, which saves a
        // cursor move on every update; a shown one stands at the corner.
        leaveok(stdscr, tty.cursor_shown ? FALSE : TRUE);
        move(tty.origin_row, tty.origin_column);
        refresh();
    }
    return changed;
}

// ---------------------------------------------------------------- open and close

void device_open()
{
    if (tty.open)
        return;
    // Cells are shown as Unicode glyphs: the character type must speak
    // UTF-8. It is the only category the system uses, and taking the other
    // eleven from the environment costs a file lookup each at every start.
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    if (codeset == nullptr || std::strcmp(codeset, "UTF-8") != 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");

    tty.have_found_modes = tcgetattr(STDIN_FILENO, &tty.found_modes) == 0;
    tty.escape_delay_ms = 25;
    if (const char* delay = std::getenv("ESCDELAY")) {
        char* end = nullptr;
        long value = std::strtol(delay, &end, 10);
        if (end != delay && *end == 0 && value >= 0 && value <= 10000)
            tty.escape_delay_ms = static_cast<int>(value);
    }
    if (pipe(tty.wake_pipe) != 0) {
        tty.wake_pipe[0] = tty.wake_pipe[1] = -1;
    } else {
        for (int fd : tty.wake_pipe) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
    // Our handlers go in before curses starts, so that curses leaves resize
    // and suspend to us.
    install_handlers();

    tty.screen = newterm(nullptr, stdout, stdin);
    if (tty.screen == nullptr) {
        restore_handlers();
        std::fputs("This program needs a terminal (TERM names none it knows).\n", stderr);
        std::exit(1);
    }
    tty.open = true;
    cbreak();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, FALSE);
    typeahead(-1);
    // Ctrl-S and Ctrl-Q are keys here, not flow control: a stray Ctrl-S
    // would freeze the screen until a Ctrl-Q. Curses keeps this as the
    // program's mode, put back after a child or a suspend.
    struct termios modes;
    if (tcgetattr(STDIN_FILENO, &modes) == 0) {
        modes.c_iflag &= static_cast<tcflag_t>(~(IXON | IXOFF));
        tcsetattr(STDIN_FILENO, TCSADRAIN, &modes);
        def_prog_mode();
    }
    // Until a program has once left curses mode and come back, curses
    // sends its output at every cursor move: a bar move went out as three
    // writes, a full screen as forty, each a partial screen the terminal
    // may show. Leaving and coming back now, before anything is drawn,
    // makes every update one write.
    endwin();
    refresh();
    set_up_colours();
    build_restore_string();
    curs_set(0);
    tty.cursor_shown = false;
    read_size();
    lay_out();
}

void device_close()
{
    if (!tty.open)
        return;
    attrset(A_NORMAL);
    curs_set(1);
    endwin();
    delscreen(tty.screen);
    tty.screen = nullptr;
    if (tty.have_found_modes)
        tcsetattr(STDIN_FILENO, TCSADRAIN, &tty.found_modes);
    std::fflush(stdout);
    restore_handlers();
    for (int& fd : tty.wake_pipe) {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
    tty.open = false;
}

bool device_present()
{
    if (!tty.open)
        return false;
    return present(false);
}

// ---------------------------------------------------------------- input

// Lets a signal take its default action (end or stop) on the process now.
static void raise_default(int signal_number)
{
    signal(signal_number, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal_number);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal_number);
}

// Acts on what the signal handlers recorded.
static void handle_signals()
{
    if (tty.wake_pipe[0] >= 0) {
        char drain[64];
        while (read(tty.wake_pipe[0], drain, sizeof drain) > 0) {
        }
    }
    if (ending_signal != 0) {
        int signal_number = ending_signal;
        device_close();
        // End the way the signal asks, so the parent sees what happened.
        raise_default(signal_number);
        std::_Exit(128 + signal_number);
    }
    if (stop_seen) {
        stop_seen = 0;
        // Suspend: hand the terminal back to the shell, stop, and on resuming
        // take it again and repaint everything.
        attrset(A_NORMAL);
        endwin();
        raise_default(SIGTSTP);
        install(SIGTSTP, on_stop, nullptr);
        refresh();
        resize_seen = 1;
    }
    if (resize_seen) {
        resize_seen = 0;
        read_size();
        lay_out();
        present(true);
    }
}

// Reads whatever input is waiting, without blocking. Returns false when the
// terminal has gone away.
static bool read_waiting()
{
    if (tty.pending_length >= PENDING_SIZE)
        return true;
    struct pollfd input = {STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, 0) <= 0)
        return true;
    ssize_t got = read(STDIN_FILENO, tty.pending + tty.pending_length,
                       static_cast<size_t>(PENDING_SIZE - tty.pending_length));
    if (got > 0) {
        tty.pending_length += static_cast<int>(got);
        return true;
    }
    return got < 0 && (errno == EINTR || errno == EAGAIN);
}

// Decodes pending bytes into the key queue while there is room. Returns true
// when an incomplete sequence is left waiting for more bytes.
static bool decode_pending(bool complete)
{
    int start = 0;
    bool incomplete = false;
    while (start < tty.pending_length && key_queue_room() > 0) {
        int word = 0;
        int used = decode_key(tty.pending + start, tty.pending_length - start, complete, &word);
        if (used == 0) {
            incomplete = true;
            break;
        }
        key_queue_push(word);
        start += used;
    }
    std::memmove(tty.pending, tty.pending + start, static_cast<size_t>(tty.pending_length - start));
    tty.pending_length -= start;
    return incomplete;
}

// Sleeps until the terminal or a signal has something; timeout_ms -1 is
// no limit. Returns true when terminal input is waiting.
static bool wait_input(int timeout_ms)
{
    struct pollfd sources[2] = {{STDIN_FILENO, POLLIN, 0}, {tty.wake_pipe[0], POLLIN, 0}};
    int ready = poll(sources, tty.wake_pipe[0] >= 0 ? 2 : 1, timeout_ms);
    return ready > 0 && (sources[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

void device_fill(bool sleep)
{
    if (!tty.open)
        return;
    for (;;) {
        handle_signals();
        if (!read_waiting()) {
            // The terminal hung up: end as on SIGHUP.
            ending_signal = SIGHUP;
            continue;
        }
        if (decode_pending(false)) {
            // Part of an escape sequence: give the rest a moment to arrive,
            // unless the buffer is full and nothing more could be read.
            if (tty.pending_length >= PENDING_SIZE || !wait_input(tty.escape_delay_ms))
                decode_pending(true);
            continue;
        }
        if (key_queue.count > 0 || !sleep)
            return;
        wait_input(-1);
    }
}

// ---------------------------------------------------------------- children

void device_release()
{
    if (!tty.open)
        return;
    // Leave the screen as drawn and colours normal, and give the terminal
    // the modes it had when we found it. The child finds the cursor at the
    // screen's corner, where a hidden one is not kept between updates.
    leaveok(stdscr, FALSE);
    move(tty.origin_row, tty.origin_column);
    refresh();
    attrset(A_NORMAL);
    vidattr(A_NORMAL);
    curs_set(1);
    std::fflush(stdout);
    if (tty.have_found_modes)
        tcsetattr(STDIN_FILENO, TCSADRAIN, &tty.found_modes);
}

void device_reclaim()
{
    if (!tty.open)
        return;
    reset_prog_mode();
    read_size();
    // Whatever the child left (main screen, keypad mode, a scroll region,
    // origin mode, insert mode, line drawing in G0, colours), put back ours;
    // then everything is repainted. A full-screen scroll region also makes
    // origin mode harmless: addressing is relative to row 0 again.
    const char* region = tigetstr("csr");
    const char* strings[] = {tigetstr("smcup"),
                             region != nullptr && region != reinterpret_cast<const char*>(-1)
                                 ? tiparm(region, 0, tty.term_rows - 1)
                                 : nullptr,
                             tigetstr("rmkx"), tigetstr("rmir"), tigetstr("enacs"), tigetstr("sgr0")};
    for (const char* s : strings) {
        if (s != nullptr && s != reinterpret_cast<const char*>(-1))
            putp(s);
    }
    std::fflush(stdout);
    tty.cursor_shown = true;
    lay_out();
    present(true);
}
