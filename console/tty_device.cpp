// The terminal device: shows ScreenBuffer in a real terminal through
// ncursesw and turns the terminal's input bytes into key words.
//
// The device's files (tty_*.cpp, sharing console/tty.h) are the only code of
// the system that includes curses or termios. This one takes the terminal
// (modes, alternate screen, signals), hands it to a child and takes it back,
// and gives it back as it was found; tty_screen.cpp presents the changed
// cells, tty_input.cpp waits for input asleep and decodes it, and
// tty_signals.cpp acts on signals.
#include "console/device.h"
#include "console/tty.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

// Last: its capability macros (restore_cursor among them) would shadow the
// console's names.
#include <term.h>

TtyState tty;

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

// Ends the program before the terminal is taken, when it cannot run: one
// line on standard error that names the program and the reason, nothing on
// standard output, exit status 1. The only words the system writes outside
// the screen.
[[noreturn]] static void refuse(const char* reason)
{
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, reason);
    std::exit(1);
}

// Ends the program unless it can run here: both standard input and output
// a terminal, and TERM naming a terminal whose cursor can be addressed.
static void check_terminal()
{
    if (!isatty(STDIN_FILENO))
        refuse("standard input is not a terminal");
    if (!isatty(STDOUT_FILENO))
        refuse("standard output is not a terminal");
    const char* name = std::getenv("TERM");
    if (name == nullptr || *name == 0)
        refuse("TERM is not set");
    char reason[200];
    int error = 0;
    if (setupterm(name, STDOUT_FILENO, &error) != OK) {
        if (error == -1)
            std::snprintf(reason, sizeof reason, "no terminal database describes terminal type '%s'", name);
        else if (error == 1)
            std::snprintf(reason, sizeof reason, "terminal type '%s' is a hardcopy terminal", name);
        else
            std::snprintf(reason, sizeof reason, "unknown terminal type '%s'", name);
        refuse(reason);
    }
    const char* address = tigetstr("cup");
    bool addressable = address != nullptr && address != reinterpret_cast<const char*>(-1);
    del_curterm(cur_term);
    if (!addressable) {
        std::snprintf(reason, sizeof reason, "terminal type '%s' cannot address the cursor", name);
        refuse(reason);
    }
}

void device_open()
{
    if (tty.open)
        return;
    // The character type follows the environment, as in every curses
    // program: the locale says which characters the terminal speaks. It is
    // the only category the system uses, and taking the other eleven from
    // the environment costs a file lookup each at every start.
    std::setlocale(LC_CTYPE, "");
    check_terminal();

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
        refuse("the terminal cannot be set up");
    }
    tty.open = true;
    cbreak();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, FALSE);
    typeahead(-1);
    // Ctrl-S and Ctrl-Q are keys here, not flow control: a stray Ctrl-S
    // would freeze the screen until a Ctrl-Q. A read returns at once when
    // nothing is waiting (the input takes one byte at a time and sleeps in
    // poll). Curses keeps this as the program's mode, put back after a child
    // or a suspend.
    struct termios modes;
    if (tcgetattr(STDIN_FILENO, &modes) == 0) {
        modes.c_iflag &= static_cast<tcflag_t>(~(IXON | IXOFF));
        modes.c_cc[VMIN] = 0;
        modes.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSADRAIN, &modes);
        def_prog_mode();
    }
    const char* alternate = tigetstr("smcup");
    tty.alternate_screen = alternate != nullptr && alternate != reinterpret_cast<const char*>(-1) && *alternate != 0;
    set_up_colours();
    set_up_glyphs();
    build_restore_string();
    read_size();
    lay_out();
    // Until a program has once left curses mode and come back, curses
    // flushes its output after every cursor move (its screen counts as not
    // yet set up): a bar move went out as three writes, a full screen as
    // forty, each a partial screen the terminal may show, whatever buffer
    // standard output has. Leaving and coming back now, before anything is
    // drawn, makes every update one write; the coming back is the one clear
    // of the terminal at start, in the screen's own blank, so that the
    // first screen sends only what is not blank.
    endwin();
    refresh();
    curs_set(0);
    tty.cursor_shown = false;
}

void device_close()
{
    if (!tty.open)
        return;
    // Where the terminal has no screen of its own for the shell to come back
    // to, the last one is cleared in the terminal's own colours.
    if (!tty.alternate_screen)
        clear_to_terminal_colours();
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
    // A byte read after a lone Esc was typed before the child started: it
    // cannot be given to the child, and must not act after it.
    tty.pending_length = 0;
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
