// The terminal device: shows ScreenBuffer in a real terminal through
// ncursesw and turns the terminal's input bytes into key words.
//
// The device's files (tty_*.cpp, sharing console/tty.h) are the only code of
// the system that includes curses or termios. This one takes the terminal
// (modes, alternate screen, signals), hands it to a child and takes it back,
// and gives it back as it was found; tty_screen.cpp presents the changed
// cells, tty_input.cpp waits for input asleep and decodes it, and
// tty_signals.cpp acts on signals.
#include <varn/console/device.h>
#include <varn/console/tty.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Last: its capability macros (restore_cursor among them) would shadow the
// console's names.
#include <term.h>

TtyState tty;

// A terminfo string capability, or null when the terminal has none.
static const char* capability(const char* name)
{
    char* value = tigetstr(name);
    return value == reinterpret_cast<char*>(-1) ? nullptr : value;
}

static void putp_capability(const char* value)
{
    if (value != nullptr)
        putp(value);
}

// The DEC private modes a child may set that a terminal of the xterm family
// keeps after it ends: every mouse report (X10, normal, highlight, button,
// any motion, UTF-8, SGR, urxvt), focus reports, bracketed paste, origin
// mode; then autowrap on, and both character sets ASCII with G0 in use.
static const char DEC_MODE_RESETS[] =
    "\033[?9l\033[?1000l\033[?1001l\033[?1002l\033[?1003l\033[?1005l\033[?1006l\033[?1015l"
    "\033[?1004l\033[?2004l\033[?6l\033[?7h\033(B\033)B\017";

// Puts back the modes a child may have left and the program never sets:
// the DEC private ones where the terminal speaks them, then from terminfo
// the full scroll region, normal cursor keys and keypad, insert mode off,
// autowrap on, the character sets as the terminal wants them, no SGR. Sent
// after every child and at exit; the cursor may move.
static void reset_modes()
{
    if (tty.dec_modes)
        putp(DEC_MODE_RESETS);
    const char* region = capability("csr");
    if (region != nullptr)
        putp(tiparm(region, 0, tty.term_rows - 1));
    const char* strings[] = {"rmkx", "rmir", "smam", "enacs", "sgr0"};
    for (const char* name : strings)
        putp_capability(capability(name));
    // putp writes through standard output's buffer, curses through its own:
    // out before curses writes more.
    std::fflush(stdout);
}

// Appends a terminfo string to the restore string without its padding
// ("$<2>", "$<5*/>"): only curses' output routine turns that into delays,
// and the fatal path writes the bytes as they stand. Left out whole when it
// does not fit.
static void append_to_restore(const char* value)
{
    if (value == nullptr)
        return;
    char bytes[RESTORE_SIZE];
    int length = 0;
    for (const char* c = value; *c != 0; ++c) {
        if (c[0] == '$' && c[1] == '<') {
            const char* end = std::strchr(c, '>');
            if (end != nullptr) {
                c = end;
                continue;
            }
        }
        if (length >= RESTORE_SIZE)
            return;
        bytes[length++] = *c;
    }
    if (tty.restore_length + length >= RESTORE_SIZE)
        return;
    std::memcpy(tty.restore + tty.restore_length, bytes, static_cast<size_t>(length));
    tty.restore_length += length;
}

// The constant string that puts a terminal back on the fatal path: normal
// colours, the painted screen cleared where the terminal keeps no screen of
// its own for the shell, the cursor shown, the shell's screen back.
static void build_restore_string()
{
    tty.restore_length = 0;
    append_to_restore(capability("sgr0"));
    if (!tty.alternate_screen)
        append_to_restore(capability("clear"));
    append_to_restore(capability("cnorm"));
    append_to_restore(capability("rmcup"));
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

// Writes name into text (of size bytes) as a refusal quotes it: control
// bytes, C1 controls included, and every other byte above ASCII (no
// terminal type has one) shown as \x1b and the like, so that a hostile TERM
// cannot retitle or recolour the terminal it is refused on. A name too long
// for text ends in "...".
static void quote_name(const char* name, char* text, size_t size)
{
    size_t length = 0;
    const char* c = name;
    for (; *c != 0 && length + 8 < size; ++c) {
        unsigned char byte = static_cast<unsigned char>(*c);
        if (byte < 0x20 || byte >= 0x7f)
            length += static_cast<size_t>(std::snprintf(text + length, size - length, "\\x%02x", byte));
        else
            text[length++] = *c;
    }
    if (*c != 0) {
        std::memcpy(text + length, "...", 3);
        length += 3;
    }
    text[length] = 0;
}

// Whether descriptor fd is open for access (O_RDONLY or O_WRONLY), read
// and write included.
static bool open_for(int fd, int access)
{
    int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && ((flags & O_ACCMODE) == access || (flags & O_ACCMODE) == O_RDWR);
}

// Ends the program unless it can run here: standard input and output one
// and the same terminal, open for reading and for writing, and TERM naming
// a terminal whose cursor can be addressed. Keys read from one terminal and
// a screen drawn on another would leave the second in raw mode under its
// own program.
static void check_terminal()
{
    if (!isatty(STDIN_FILENO))
        refuse("standard input is not a terminal");
    if (!isatty(STDOUT_FILENO))
        refuse("standard output is not a terminal");
    if (!open_for(STDIN_FILENO, O_RDONLY))
        refuse("standard input is not open for reading");
    if (!open_for(STDOUT_FILENO, O_WRONLY))
        refuse("standard output is not open for writing");
    struct stat input, output;
    if (fstat(STDIN_FILENO, &input) != 0 || fstat(STDOUT_FILENO, &output) != 0 || input.st_rdev != output.st_rdev)
        refuse("standard input and standard output are different terminals");
    const char* name = std::getenv("TERM");
    if (name == nullptr || *name == 0)
        refuse("TERM is not set");
    char reason[200];
    char quoted[120];
    quote_name(name, quoted, sizeof quoted);
    int error = 0;
    if (setupterm(name, STDOUT_FILENO, &error) != OK) {
        if (error == -1)
            std::snprintf(reason, sizeof reason, "no terminal database describes terminal type '%s'", quoted);
        else if (error == 1)
            std::snprintf(reason, sizeof reason, "terminal type '%s' is a hardcopy terminal", quoted);
        else
            std::snprintf(reason, sizeof reason, "unknown terminal type '%s'", quoted);
        refuse(reason);
    }
    bool addressable = capability("cup") != nullptr;
    del_curterm(cur_term);
    if (!addressable) {
        std::snprintf(reason, sizeof reason, "terminal type '%s' cannot address the cursor", quoted);
        refuse(reason);
    }
}

// Whether the process has a controlling terminal at all (that it is not
// standard input's is known).
static bool has_controlling_terminal()
{
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

// Descriptors the device and the program start need at once beyond the
// standard three: the wake pipe, and the pipe that reports a child's start
// (the terminal description and a directory listing need fewer).
constexpr int DESCRIPTORS_NEEDED = 4;

// The start's own checks: a clean signal mask, a controlling terminal whose
// foreground the program is, and descriptors enough to run. The mask a
// parent left blocked would hide Ctrl-C, SIGTERM and resizes; a program
// without the terminal's foreground would fight the shell for keys.
static void check_start()
{
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (isatty(STDIN_FILENO)) {
        pid_t foreground = tcgetpgrp(STDIN_FILENO);
        if (foreground < 0)
            refuse(has_controlling_terminal() ? "standard input is not the controlling terminal"
                                              : "no controlling terminal");
        if (foreground != getpgrp())
            refuse("not in the terminal's foreground (started in the background?)");
    }
    int spare[DESCRIPTORS_NEEDED];
    int got = 0;
    while (got < DESCRIPTORS_NEEDED && (spare[got] = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)) >= 0)
        ++got;
    bool short_of_descriptors = got < DESCRIPTORS_NEEDED && (errno == EMFILE || errno == ENFILE);
    while (got > 0)
        close(spare[--got]);
    if (short_of_descriptors)
        refuse("too many open files");
}

void device_open()
{
    if (tty.open)
        return;
    check_start();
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
    // poll). What a game leaves behind in its group cannot write over the
    // screen (TOSTOP), as it already cannot read the keys. Curses keeps this
    // as the program's mode, put back after a child or a suspend.
    struct termios modes;
    if (tcgetattr(STDIN_FILENO, &modes) == 0) {
        modes.c_iflag &= static_cast<tcflag_t>(~(IXON | IXOFF));
        modes.c_lflag |= TOSTOP;
        modes.c_cc[VMIN] = 0;
        modes.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSADRAIN, &modes);
        def_prog_mode();
        tty.have_own_modes = tcgetattr(STDIN_FILENO, &tty.own_modes) == 0;
    }
    const char* alternate = capability("smcup");
    tty.alternate_screen = alternate != nullptr && *alternate != 0;
    tty.cursor_hides = capability("civis") != nullptr;
    set_up_colours();
    set_up_glyphs();
    build_restore_string();
    // Mouse reporting answers with kmous; a terminal that has it, or names
    // its mouse protocol (XM), is one of the xterm family and takes the DEC
    // private modes. Others (vt100, ...) get only their terminfo strings.
    tty.dec_modes = capability("kmous") != nullptr || capability("XM") != nullptr;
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
    // Whatever a child left that curses does not put back itself, while
    // still on our own screen: leaving it then restores the shell's cursor.
    reset_modes();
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
    // An ending signal that came before the child starts (Ctrl-C during a
    // slow look-up of the program) cancels the start: the program ends here.
    if (ending_signal != 0)
        handle_signals();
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
    tty.released = true;
}

void device_reclaim()
{
    if (!tty.open)
        return;
    tty.released = false;
    tty.child = 0;
    // The child ended while the shell holds the terminal (the job was to
    // end, or nobody can continue it): act on that as the input loop would,
    // stopping until the shell brings the program back, or ending.
    if (in_background() || ending_signal != 0) {
        if (ending_signal == 0)
            stop_seen = SIGTTOU;
        handle_signals();
        return;
    }
    retake_terminal();
}

void retake_terminal()
{
    // A stop the program was continued from is part of this.
    continue_seen = 0;
    tty.screen_handed_back = false;
    reset_prog_mode();
    read_size();
    putp_capability(capability("smcup"));
    reset_modes();
    tty.cursor_shown = true;
    lay_out();
    present(true);
}

// Whether the program holds its terminal's foreground: only then are the
// terminal's modes its to change.
static bool holds_terminal()
{
    return tcgetpgrp(STDIN_FILENO) == getpgrp();
}

bool in_background()
{
    pid_t foreground = tcgetpgrp(STDIN_FILENO);
    return foreground >= 0 && foreground != getpgrp();
}

// Sends a terminfo string at once, ahead of a change of modes or a stop.
static void send_now(const char* name)
{
    putp_capability(capability(name));
    std::fflush(stdout);
}

// Takes the alternate screen again for a stopped child continued, without
// clearing it where the terminal offers that: xterm's mode 1049 (save the
// cursor, switch, clear) is sent as its first two steps, 1048 and 1047, so
// that a child that does not repaint (a shell, a REPL) finds its screen as
// it left it on a terminal that keeps the alternate screen meanwhile. Any
// other string is sent as it stands.
static void return_to_alternate_screen()
{
    static const char CLEARING[] = "\033[?1049h";
    static const char KEEPING[] = "\033[?1048h\033[?1047h";
    const char* enter = capability("smcup");
    const char* at = enter != nullptr ? std::strstr(enter, CLEARING) : nullptr;
    size_t length = enter != nullptr ? std::strlen(enter) : 0;
    char text[RESTORE_SIZE];
    if (at == nullptr || length + sizeof KEEPING >= sizeof text) {
        send_now("smcup");
        return;
    }
    size_t before = static_cast<size_t>(at - enter);
    std::memcpy(text, enter, before);
    std::memcpy(text + before, KEEPING, sizeof KEEPING - 1);
    std::strcpy(text + before + sizeof KEEPING - 1, at + sizeof CLEARING - 1);
    putp(text);
    std::fflush(stdout);
}

int device_stop_with_child()
{
    // The shell gets the terminal as a stop at the menu leaves it: its own
    // screen, a visible cursor, its modes; the child's are kept for fg (also
    // across a bg in between, when the job stops again without the
    // terminal). What the child drew on the alternate screen may be lost (a
    // curses child repaints on SIGCONT). Sent before the modes change, which
    // waits for it.
    if (holds_terminal()) {
        tty.have_child_modes = tcgetattr(STDIN_FILENO, &tty.child_modes) == 0;
        if (tty.alternate_screen)
            send_now("rmcup");
        send_now("cnorm");
        if (tty.have_found_modes)
            tcsetattr(STDIN_FILENO, TCSADRAIN, &tty.found_modes);
        tty.screen_handed_back = true;
    }
    struct sigaction saved;
    sigaction(SIGTSTP, nullptr, &saved);
    continue_seen = 0;
    stop_own_group();
    sigaction(SIGTSTP, &saved, nullptr);
    bool continued = continue_seen != 0;
    continue_seen = 0;
    // Brought back to the foreground: the child goes on where it ran.
    if (holds_terminal()) {
        if (tty.alternate_screen)
            return_to_alternate_screen();
        tty.screen_handed_back = false;
        if (tty.have_child_modes)
            tcsetattr(STDIN_FILENO, TCSADRAIN, &tty.child_modes);
        tty.have_child_modes = false;
    }
    if (ending_signal != 0)
        return ending_signal;
    return continued ? 0 : -1;
}
