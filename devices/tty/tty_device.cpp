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
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

// Last: its capability macros (restore_cursor among them) would shadow the
// console's names.
#include "devices/tty/terminfo.h"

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

// Whether the terminal's strings are ANSI-style (its cup starts ESC [),
// where the standard's own controls mean what they say; on Wyse- or
// ADM-like terminals ESC [ means something else.
static bool ansi_style()
{
    const char* cup = capability("cup");
    return cup != nullptr && cup[0] == '\033' && cup[1] == '[';
}

// Puts back the modes a child may have left and the program never sets:
// the DEC private ones where the terminal speaks them, then from terminfo
// the full scroll region, normal cursor keys and keypad, insert mode off
// (the standard's own reset where the entry has none), autowrap on, both
// character sets as the terminal's strings give them with the normal one in
// use, no SGR. Sent after every child and at exit; the cursor may move, and
// everything the device knew of the terminal is forgotten.
static void reset_modes()
{
    static const char INSERT_OFF[] = "\033[4l";
    static const char SHIFT_IN[] = "\017";
    if (tty.dec_modes)
        send(DEC_MODE_RESETS);
    const char* region = capability("csr");
    if (region != nullptr)
        send_expanded(region, 0, tty.term_rows - 1);
    send_capability("rmkx");
    if (capability("rmir") != nullptr)
        send_capability("rmir");
    else if (ansi_style())
        put_bytes(INSERT_OFF, sizeof INSERT_OFF - 1);
    send_capability("smam");
    // Both sets as the entry designates them (enacs: the other one the
    // line-drawing set, on some entries G0 the normal one), G0 in use again
    // (a game may have left SO on, and then the menu would show in line
    // drawing) and the normal set in it.
    send_capability("enacs");
    bool line_set = capability("smacs") != nullptr || capability("enacs") != nullptr;
    if (ansi_style() && line_set)
        put_bytes(SHIFT_IN, sizeof SHIFT_IN - 1);
    send_capability("rmacs");
    send_capability("sgr0");
    forget_terminal_state();
}

// ------------------------------------------------- what a game leaves behind

// Beside the modes reset_modes puts back, a terminal of the xterm family
// keeps what a game left of: reverse video over the whole screen, and
// xterm's modified keys (left on, Ctrl-C comes as CSI 27;5;99~, no key).
static const char XTERM_RESETS[] = "\033[?5l\033[>4m";
// The window title, on the terminal's title stack: pushed once as the
// screen is entered and popped once as it is left, by the terminal's own
// smcup and rmcup where they do it, else by the device; popped and pushed
// again after each game, so that a title a game set goes with it.
static const char TITLE_PUSH[] = "\033[22;0t";
static const char TITLE_POP[] = "\033[23;0t";
// How a terminal's own strings push and pop the title (xterm's "22;0;0t").
static const char PUSHES_TITLE[] = "\033[22;";
static const char POPS_TITLE[] = "\033[23;";

// Gathered with the rest of the output, in order.
static void put_text(const char* bytes)
{
    put_bytes(bytes, static_cast<int>(std::strlen(bytes)));
}

static bool holds(const char* value, const char* part)
{
    return value != nullptr && std::strstr(value, part) != nullptr;
}

// Whether the terminal keeps a title stack the device is to look after.
static bool title_stack()
{
    return tty.dec_modes || (tty.alternate_screen && holds(capability("smcup"), PUSHES_TITLE));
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

// xterm's mode 1049 (save the cursor, switch, clear), and the two steps it
// is made of, 1048 (save the cursor) and 1047 (switch), which keep what the
// alternate screen holds.
static const char CLEARING_ENTER[] = "\033[?1049h";
static const char KEEPING_ENTER[] = "\033[?1048h\033[?1047h";
static const char CLEARING_LEAVE[] = "\033[?1049l";
static const char KEEPING_LEAVE[] = "\033[?1047l\033[?1048l";

// Copies value into to (capacity bytes) with the first from replaced by
// by, or leaves out every title push and pop (from null); false when it
// does not fit.
static bool rewritten(const char* value, const char* from, const char* by, char* to, size_t capacity)
{
    size_t length = 0;
    bool replaced = false;
    for (const char* c = value; *c != 0;) {
        const char* part = nullptr;
        size_t skip = 0;
        if (from != nullptr && !replaced && std::strncmp(c, from, std::strlen(from)) == 0) {
            part = by;
            skip = std::strlen(from);
            replaced = true;
        } else if (from == nullptr && (std::strncmp(c, PUSHES_TITLE, sizeof PUSHES_TITLE - 1) == 0 ||
                                       std::strncmp(c, POPS_TITLE, sizeof POPS_TITLE - 1) == 0) &&
                   std::strchr(c, 't') != nullptr) {
            part = "";
            skip = static_cast<size_t>(std::strchr(c, 't') + 1 - c);
        }
        const char* add = part != nullptr ? part : c;
        size_t size = part != nullptr ? std::strlen(part) : 1;
        if (length + size + 1 > capacity)
            return false;
        std::memcpy(to + length, add, size);
        length += size;
        c += part != nullptr ? skip : 1;
    }
    to[length] = 0;
    return true;
}

// Enters the terminal's own screen for the program: with the terminal's
// smcup, or keeping what the alternate screen holds where that string is
// xterm's 1049 (a stopped child continued that does not repaint finds its
// screen as it left it); the title pushed once.
static void enter_screen(bool keeping)
{
    const char* enter = tty.alternate_screen ? capability("smcup") : nullptr;
    char text[RESTORE_SIZE];
    tty.entered_keeping = keeping && holds(enter, CLEARING_ENTER) &&
                          rewritten(enter, CLEARING_ENTER, KEEPING_ENTER, text, sizeof text);
    send(tty.entered_keeping ? text : enter);
    if (title_stack() && !holds(enter, PUSHES_TITLE))
        put_text(TITLE_PUSH);
}

// Back on the program's own screen after a child, which may have left it:
// the screen switched to again without a second title push (the one of the
// first entry still stands), the title as it was then.
static void reenter_screen()
{
    const char* enter = tty.alternate_screen ? capability("smcup") : nullptr;
    char text[RESTORE_SIZE];
    if (enter != nullptr && rewritten(enter, nullptr, nullptr, text, sizeof text))
        send(text);
    else
        send(enter);
    if (title_stack()) {
        put_text(TITLE_POP);
        put_text(TITLE_PUSH);
    }
}

// Leaves the program's screen for the shell's: the terminal's rmcup, or its
// keeping form where the screen was entered keeping (what saved the shell's
// cursor restores it); the title popped once.
static void leave_alternate()
{
    const char* leave = tty.alternate_screen ? capability("rmcup") : nullptr;
    char text[RESTORE_SIZE];
    bool keeping = tty.entered_keeping && holds(leave, CLEARING_LEAVE) &&
                   rewritten(leave, CLEARING_LEAVE, KEEPING_LEAVE, text, sizeof text);
    send(keeping ? text : leave);
    // Not every terminal saves the cursor with 1048 (tmux does not): the
    // shell's cursor as the terminal reported it on entering.
    if (keeping && tty.shell_row >= 0)
        send_expanded(capability("cup"), tty.shell_row, tty.shell_column);
    if (title_stack() && !holds(leave, POPS_TITLE))
        put_text(TITLE_POP);
    tty.entered_keeping = false;
}

// Reverse video and xterm's modified keys a game may have left on.
static void put_back_keys()
{
    if (tty.dec_modes)
        put_text(XTERM_RESETS);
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
    if (title_stack() && !(tty.alternate_screen && holds(capability("rmcup"), POPS_TITLE)))
        append_to_restore(TITLE_POP);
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
    // Mouse reporting answers with kmous; a terminal that has it, or names
    // its mouse protocol (XM), is one of the xterm family and takes the DEC
    // private modes. Others (vt100, ...) get only their terminfo strings.
    tty.dec_modes = capability("kmous") != nullptr || capability("XM") != nullptr;
    build_restore_string();
    set_up_mouse();
    read_size();
    lay_out();
    // The terminal taken: its own screen for us, the line-drawing set
    // enabled where it asks; its attributes unknown until the first update
    // sets them. Gathered with the first update, which goes out as one
    // write with it.
    enter_screen(false);
    if (!tty.utf8)
        send_capability("enacs");
    measure_glyph_width();
    forget_terminal_state();
    mouse_reporting(true);
}

void device_close()
{
    if (!tty.open)
        return;
    unblock_terminal();
    mouse_reporting(false);
    give_back_input();
    // Whatever a child left, while still on our own screen: leaving it then
    // restores the shell's cursor.
    reset_modes();
    put_back_keys();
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
    // No mouse report is the child's.
    mouse_reporting(false);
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
    // A stop the program was continued from is part of this, and so is a
    // resize meanwhile: the size is read anew.
    continue_seen = 0;
    resize_seen = 0;
    unblock_terminal();
    if (tty.have_found_modes)
        tcsetattr(STDIN_FILENO, TCSADRAIN, &tty.own_modes);
    read_size();
    // After a stop the shell had its screen back; after a child the
    // program's screen was never left but by the child.
    if (tty.screen_handed_back)
        enter_screen(false);
    else
        reenter_screen();
    tty.screen_handed_back = false;
    reset_modes();
    put_back_keys();
    mouse_reporting(true);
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
    // ignores the switch. The mouse is the shell's again.
    recover_cut_output();
    mouse_reporting(false);
    clear_to_terminal_colours();
    send_capability("cnorm");
    terminal.cursor_shown = terminal.cursor_known = true;
    leave_alternate();
    flush_output();
}

// How long the terminal has to answer where its cursor is.
constexpr int CURSOR_REPORT_MS = 200;

// Where the terminal's cursor stands (0-based), asked with the entry's
// u7 and read in the form of its u6 ("ESC [ row ; column R"), under the
// program's own modes; false where the terminal does not answer in time.
// Bytes typed meanwhile go back to the terminal's input (for the shell,
// which the stop hands the terminal to).
static bool ask_cursor(int* row, int* column)
{
    const char* ask = capability("u7");
    if (ask == nullptr || !tty.have_own_modes || tcsetattr(STDIN_FILENO, TCSANOW, &tty.own_modes) != 0)
        return false;
    send(ask);
    flush_output();
    unsigned char got[64];
    int length = 0;
    bool answered = false;
    int report = -1;  // where the answer starts in got
    for (int waited = 0; !answered && waited < CURSOR_REPORT_MS && length + 1 < static_cast<int>(sizeof got);) {
        struct pollfd in = {STDIN_FILENO, POLLIN, 0};
        if (poll(&in, 1, 20) <= 0) {
            waited += 20;
            continue;
        }
        if (read(STDIN_FILENO, got + length, 1) != 1) {
            waited += 20;
            continue;
        }
        ++length;
        got[length] = 0;
        if (got[length - 1] == '\033')
            report = length - 1;
        answered = report >= 0 && got[length - 1] == 'R';
    }
    int r = 0, c = 0;
    bool parsed = answered && std::sscanf(reinterpret_cast<char*>(got + report), "\033[%d;%dR", &r, &c) == 2;
    int before = report >= 0 && answered ? report : length;
    for (int i = 0; i < before; ++i)
        if (ioctl(STDIN_FILENO, TIOCSTI, &got[i]) != 0)
            break;
    *row = r - 1;
    *column = c - 1;
    return parsed && r > 0 && c > 0;
}

int device_stop_with_child()
{
    // The shell gets the terminal as a stop at the menu leaves it: its own
    // screen, a visible cursor, its modes; the child's are kept for fg (also
    // across a bg in between, when the job stops again without the
    // terminal), and so is its cursor where the terminal tells it (leaving
    // the alternate screen moves the cursor to the shell's). What the child
    // drew on the alternate screen may be lost (a curses child repaints on
    // SIGCONT). Sent before the modes change, which waits for it.
    if (holds_terminal()) {
        tty.have_child_modes = tcgetattr(STDIN_FILENO, &tty.child_modes) == 0;
        tty.child_row = tty.child_column = -1;
        if (tty.alternate_screen && !ask_cursor(&tty.child_row, &tty.child_column))
            tty.child_row = tty.child_column = -1;
        if (tty.alternate_screen)
            leave_alternate();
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
    // Brought back to the foreground: the child goes on where it ran, its
    // cursor where it left it.
    if (holds_terminal()) {
        if (tty.alternate_screen) {
            if (!ask_cursor(&tty.shell_row, &tty.shell_column))
                tty.shell_row = tty.shell_column = -1;
            enter_screen(true);
            if (tty.child_row >= 0)
                send_expanded(capability("cup"), tty.child_row, tty.child_column);
            flush_output();
        }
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
