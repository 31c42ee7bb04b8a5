// The terminal device: shows ScreenBuffer in a real terminal, writing the
// terminal's bytes itself over its terminfo description, and turns the
// terminal's input bytes into key words.
//
// The device's files (tty_*.cpp, sharing console/tty.h) are the only code of
// the system that includes terminfo or termios. This one takes the terminal
// (modes, alternate screen, signals), hands it to a child and takes it back,
// and gives it back as it was found; tty_screen.cpp presents the changed
// cells, tty_input.cpp waits for input asleep and decodes it, and
// tty_signals.cpp acts on signals.
#include <varn/console/device.h>
#include "devices/tty/tty.h"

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

// This device is the one linked (varn/console/device.h).
extern "C" void varn_link_one_console_device_varn_tty_or_varn_scripted() {}
extern "C" void varn_tty_device() {}

namespace varn {

TtyState tty;

const char* capability(const char* name)
{
    char* value = tigetstr(name);
    return value == reinterpret_cast<char*>(-1) ? nullptr : value;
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
        send(DEC_MODE_RESETS);
    const char* region = capability("csr");
    if (region != nullptr)
        send_expanded(region, 0, tty.term_rows - 1);
    const char* strings[] = {"rmkx", "rmir", "smam", "enacs", "sgr0"};
    for (const char* name : strings)
        send_capability(name);
    // The cursor and the attributes are no longer where the screen left them.
    forget_terminal_state();
}

// ------------------------------------------------- what a game leaves behind

// Beside the modes reset_modes puts back, a terminal of the xterm family
// keeps what a game left of: reverse video over the whole screen, and
// xterm's modified keys (left on, Ctrl-C comes as CSI 27;5;99~, no key).
static const char XTERM_RESETS[] = "\033[?5l\033[>4m";
// The window title, on the terminal's title stack: pushed at start, popped
// after each game (and pushed again for the next) and at exit, so that a
// title a game set goes with it.
static const char TITLE_PUSH[] = "\033[22;0t";
static const char TITLE_POP[] = "\033[23;0t";

// Gathered with the rest of the output, in order.
static void put_text(const char* bytes)
{
    put_bytes(bytes, static_cast<int>(std::strlen(bytes)));
}

// Output a game stopped (tcflow TCOOFF) flows again, and descriptors of the
// terminal a game left non-blocking block again: before the device writes
// or changes modes (which waits for output to drain), when it takes the
// terminal and at exit. Otherwise the launcher would wait for ever on its
// first write, or spin on writes that fail, and so would the shell after it.
static void unblock_terminal()
{
    if (!in_background())
        tcflow(STDOUT_FILENO, TCOON);
    const int descriptors[] = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};
    for (int fd : descriptors) {
        int flags = fcntl(fd, F_GETFL);
        if (flags >= 0 && (flags & O_NONBLOCK) != 0 && isatty(fd))
            fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
}

static void push_title()
{
    if (tty.dec_modes)
        put_text(TITLE_PUSH);
}

// After a game (push_again, for the next one) or at exit: the title as found
// at start, reverse video and modified keys off.
static void put_back_title_and_keys(bool push_again)
{
    if (!tty.dec_modes)
        return;
    put_text(XTERM_RESETS);
    put_text(TITLE_POP);
    if (push_again)
        put_text(TITLE_PUSH);
}

// Appends a terminfo string to the restore string without its padding
// ("$<2>", "$<5*/>"): only the terminfo library's output routine turns that
// into delays, and the fatal path writes the bytes as they stand. Left out
// whole when it does not fit.
static void append_to_restore(const char* value)
{
    if (value == nullptr)
        return;
    int length = without_padding(value, tty.restore + tty.restore_length, RESTORE_SIZE - tty.restore_length, false);
    if (length >= 0)
        tty.restore_length += length;
}

// The constant string that puts a terminal back on the fatal path: normal
// colours, the painted screen cleared (also before leaving an alternate
// screen, which a terminal may ignore), the cursor shown, the shell's screen
// back.
static void build_restore_string()
{
    tty.restore_length = 0;
    append_to_restore(capability("sgr0"));
    // Without clear, from the top left to the end of the screen.
    if (capability("clear") == nullptr && capability("ed") != nullptr) {
        append_to_restore(expand(capability("cup"), 0, 0));
        append_to_restore(capability("ed"));
    }
    append_to_restore(capability("clear"));
    append_to_restore(capability("cnorm"));
    if (tty.alternate_screen)
        append_to_restore(capability("rmcup"));
}

// Ends the program before the terminal is taken, when it cannot run: one
// line on standard error that names the program and the reason, nothing on
// standard output, exit status 1. The only words the system writes outside
// the screen.
[[noreturn]] static void refuse(const char* reason)
{
    std::fprintf(stderr, "%s: %s\n", program_name(), reason);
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
    if (setupterm(name, STDOUT_FILENO, &error) != 0) {
        if (error == -1)
            std::snprintf(reason, sizeof reason, "no terminal database describes terminal type '%s'", quoted);
        else if (error == 1)
            std::snprintf(reason, sizeof reason, "terminal type '%s' is a hardcopy terminal", quoted);
        else
            std::snprintf(reason, sizeof reason, "unknown terminal type '%s'", quoted);
        refuse(reason);
    }
    // The description stays loaded while the device holds the terminal.
    if (capability("cup") == nullptr) {
        del_curterm(cur_term);
        std::snprintf(reason, sizeof reason, "terminal type '%s' cannot address the cursor", quoted);
        refuse(reason);
    }
    // Every parameterised string the device expands is given numbers: one
    // that would read a parameter as a text is a broken (or hostile) entry.
    static const char* const PARAMETERISED[] = {"cup", "cuf", "cub", "cud", "cuu",   "hpa",
                                                "vpa", "ech", "csr", "ich", "setaf", "setab"};
    for (const char* string_name : PARAMETERISED) {
        if (!parameters_safe(capability(string_name))) {
            del_curterm(cur_term);
            std::snprintf(reason, sizeof reason, "terminal type '%s' takes text where a number goes in its %s",
                          quoted, string_name);
            refuse(reason);
        }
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
    // The character type follows the environment: the locale says which
    // characters the terminal speaks. It is the only category the system
    // uses, and taking the other eleven from the environment costs a file
    // lookup each at every start.
    std::setlocale(LC_CTYPE, "");
    check_terminal();
    unblock_terminal();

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
    install_handlers();
    tty.open = true;
    // Keys one at a time as they come (signals still from Ctrl-C and the
    // like), not echoed; Ctrl-S and Ctrl-Q are keys here, not flow control:
    // a stray Ctrl-S would freeze the screen until a Ctrl-Q. CR arrives as
    // NL, so that a line typed ahead for a child ends as the child expects
    // (Enter is read as either). A read returns at once when nothing is
    // waiting (the input takes one byte at a time and sleeps in poll).
    // Output goes out untranslated: a line feed moves straight down. What a
    // game leaves behind in its group cannot write over the screen (TOSTOP),
    // as it already cannot read the keys.
    if (tty.have_found_modes) {
        tty.own_modes = tty.found_modes;
        tty.own_modes.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL));
        tty.own_modes.c_iflag &= static_cast<tcflag_t>(~(IXON | IXOFF | INLCR | IGNCR));
        tty.own_modes.c_iflag |= ICRNL;
        tty.own_modes.c_oflag &= static_cast<tcflag_t>(~(ONLCR | OCRNL | ONOCR | ONLRET));
        tty.own_modes.c_cc[VMIN] = 0;
        tty.own_modes.c_lflag |= TOSTOP;
        tty.own_modes.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSADRAIN, &tty.own_modes);
        // As the terminal keeps them, so that they compare with what it
        // reports later.
        tty.have_own_modes = tcgetattr(STDIN_FILENO, &tty.own_modes) == 0;
    }
    // An alternate screen only with the way back out of it.
    const char* alternate = capability("smcup");
    const char* back = capability("rmcup");
    tty.alternate_screen = alternate != nullptr && *alternate != 0 && back != nullptr && *back != 0;
    set_up_colours();
    set_up_glyphs();
    build_restore_string();
    // Mouse reporting answers with kmous; a terminal that has it, or names
    // its mouse protocol (XM), is one of the xterm family and takes the DEC
    // private modes. Others (vt100, ...) get only their terminfo strings.
    tty.dec_modes = capability("kmous") != nullptr || capability("XM") != nullptr;
    read_size();
    lay_out();
    // The terminal taken: its own screen for us, the line-drawing set
    // enabled where it asks; its attributes unknown until the first update
    // sets them. Gathered with the first update, which goes out as one
    // write with it.
    if (tty.alternate_screen)
        send(alternate);
    if (!tty.utf8)
        send_capability("enacs");
    measure_glyph_width();
    forget_terminal_state();
    tty.cursor_shown = true;
    push_title();
}

void device_close()
{
    if (!tty.open)
        return;
    unblock_terminal();
    give_back_input();
    // Whatever a child left, while still on our own screen: leaving it then
    // restores the shell's cursor.
    reset_modes();
    put_back_title_and_keys(false);
    leave_screen();
    if (tty.have_found_modes)
        tcsetattr(STDIN_FILENO, TCSADRAIN, &tty.found_modes);
    del_curterm(cur_term);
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
    // screen's corner (at the terminal's, on the terminal's own clear).
    hand_over_screen();
    give_back_input();
    if (tty.have_found_modes)
        tcsetattr(STDIN_FILENO, TCSADRAIN, &tty.found_modes);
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
    unblock_terminal();
    tty.screen_handed_back = false;
    if (tty.have_found_modes)
        tcsetattr(STDIN_FILENO, TCSADRAIN, &tty.own_modes);
    read_size();
    if (tty.alternate_screen)
        send_capability("smcup");
    reset_modes();
    put_back_title_and_keys(true);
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
    send_capability(name);
    flush_output();
}

void leave_screen()
{
    // Cleared in the terminal's own colours before the alternate screen is
    // left, so that the shell finds a clean screen also on a terminal that
    // ignores the switch.
    clear_to_terminal_colours();
    send_capability("cnorm");
    tty.cursor_shown = true;
    if (tty.alternate_screen)
        send_capability("rmcup");
    flush_output();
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
    send(text);
    flush_output();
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
            send_capability("rmcup");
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

}  // namespace varn
