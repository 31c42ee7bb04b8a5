// A child program that treats the terminal badly, installed in a package
// under a program's name for the fault tests. What it does is chosen by the
// environment variable MISBEHAVE:
//
//   exit         ends at once with status 0, writing nothing
//   status       ends at once with status 255
//   kill         kills itself with SIGKILL
//   raw          leaves the terminal in raw mode, echo off
//   main-screen  switches back to the main screen and writes there
//   alt-screen   enters the alternate screen anew and clears it
//   colours      leaves bold, blinking yellow on blue and the cursor hidden
//   charset      leaves the line-drawing character set in G0 and G1, G1 in use
//   shift-out    leaves G1 in use (SO), as the terminal's own sets stand
//   region       leaves a scroll region of rows 5-10
//   origin       leaves that region with origin mode on
//   insert       leaves insert mode on
//   no-wrap      leaves automatic margins off
//   keypad       leaves the cursor keys and keypad in application mode
//   read-line    reads a line from the terminal, as the modes it finds have
//                it, and leaves it (without its end) in the file .child-line
//   mouse        leaves every mouse report on (X10, 1000-1003, UTF-8, SGR, urxvt)
//   paste        leaves bracketed paste on
//   focus        leaves focus reports on
//   every-mode   leaves all of the modes above at once
//   title        sets the window title to GAME TITLE
//   reverse-keys leaves reverse video over the screen and xterm's modified keys on
//   stop-output  stops the terminal's output (tcflow TCOOFF)
//   non-blocking leaves the terminal's descriptor non-blocking
//   reader       leaves a process in its group reading the terminal (already
//                waiting in a read when the child ends), writing what it gets
//                to .stolen
//   late-reader  the same, but the process begins its reads a moment later
//   own-group    moves to a process group of its own, then waits for a key
//   stop-self    stops itself, then once continued waits for a key
//   scribbler    leaves a process in its group that writes SCRIBBLE to the
//                terminal every 0.2 s for 30 s, its process id in .scribbler
//   stop-and-report  writes GAME-LINE and AB under it, stops itself, then
//                once continued asks the terminal where its cursor is
//                and writes the answer to .cursor
//   stall        leaves a process in its group that, once the launcher has
//                the terminal back, makes the terminal's descriptor
//                non-blocking and stops its output for 2.5 s (.stalled
//                while it lasts, then .resumed)
//   ignore-hangup  ignores SIGHUP, shows IGNORING HANG-UPS, writes its process
//                id to .game and sleeps (for at most 60 s) without ending
//
// Each ends at once afterwards, having first left the file .child-ran in the
// current directory, so that a test knows it has run; those that wait for a
// key show "WAITING FOR A KEY" first and "GOT A KEY" after. (For a child
// that only waits for a key, the tests use the demo's stand-in.)
#include "tests/terminal/raw_key.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

// What each behaviour writes to the terminal before it ends.
struct Behaviour {
    const char* name;
    const char* output;
};

static const Behaviour BEHAVIOURS[] = {
    {"main-screen", "\033[?1049lWRITTEN ON THE MAIN SCREEN\r\n"},
    {"alt-screen", "\033[?1049h\033[2J\033[HCHILD ON ITS OWN ALTERNATE SCREEN"},
    {"colours", "\033[1;5;33;44m\033[?25lCOLOURED CHILD TEXT"},
    {"charset", "\033(0\033)0\016lqqk mqqj"},
    {"shift-out", "\016SHIFTED OUT"},
    {"region", "\033[5;10r\033[10;1HSCROLL REGION\r\n\r\n"},
    {"origin", "\033[5;10r\033[?6h\033[1;1HORIGIN MODE"},
    {"insert", "\033[4hINSERT MODE"},
    {"no-wrap", "\033[?7lNO WRAP"},
    {"keypad", "\033[?1h\033=APPLICATION KEYPAD"},
    {"mouse", "\033[?9h\033[?1000h\033[?1001h\033[?1002h\033[?1003h\033[?1005h\033[?1006h\033[?1015hMOUSE"},
    {"paste", "\033[?2004hBRACKETED PASTE"},
    {"focus", "\033[?1004hFOCUS REPORTS"},
    {"every-mode", "\033[?1000h\033[?1002h\033[?1006h\033[?2004h\033[?1004h\033[?7l\033[?1h\033=\033[4h"
                   "\033(0\033)0\016\033[5;10r\033[?6h\033[1;5;33;44mEVERY MODE"},
    {"title", "\033]2;GAME TITLE\007TITLE SET"},
    {"reverse-keys", "\033[?5h\033[>4;2mREVERSE VIDEO AND MODIFIED KEYS"},
};

static void write_all(const char* text)
{
    size_t length = std::strlen(text);
    while (length > 0) {
        ssize_t written = write(STDOUT_FILENO, text, length);
        if (written <= 0)
            return;
        text += written;
        length -= static_cast<size_t>(written);
    }
}

// Reads one key with the terminal in non-canonical mode, as a game does,
// and puts the modes back. Returns false when no key could be read.
static bool wait_for_key()
{
    write_all("WAITING FOR A KEY\r\n");
    bool got = read_raw_key();
    if (got)
        write_all("GOT A KEY\r\n");
    return got;
}

// Leaves a process behind in the child's group that reads the terminal for
// ten seconds and writes what it gets to .stolen; late, it first waits.
static void leave_reader(bool late)
{
    int stolen = open(".stolen", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fork() == 0) {
        if (late)
            usleep(300 * 1000);
        alarm(10);
        char bytes[64];
        for (;;) {
            ssize_t got = read(STDIN_FILENO, bytes, sizeof bytes);
            if (got <= 0)
                _exit(0);
            if (write(stolen, bytes, static_cast<size_t>(got)) < 0)
                _exit(0);
        }
    }
    // The reader is waiting in its read before the child ends.
    if (!late)
        usleep(200 * 1000);
}

// Writes a process id into file, for the test to find the process.
static void write_pid(const char* file, pid_t pid)
{
    int fd = open(file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return;
    char text[16];
    int length = std::snprintf(text, sizeof text, "%d", static_cast<int>(pid));
    ssize_t written = write(fd, text, static_cast<size_t>(length));
    (void)written;
    close(fd);
}

// Leaves a process behind in the child's group that, half a second after
// the child has ended, leaves the terminal's descriptor non-blocking and
// its output stopped for 2.5 s, as a stalled link would: the launcher's
// writes then fail. It ignores the signals that would stop it for changing
// the terminal from the background.
static void leave_staller()
{
    if (fork() != 0)
        return;
    signal(SIGTTOU, SIG_IGN);
    signal(SIGTTIN, SIG_IGN);
    usleep(500 * 1000);
    fcntl(STDOUT_FILENO, F_SETFL, fcntl(STDOUT_FILENO, F_GETFL) | O_NONBLOCK);
    tcflow(STDOUT_FILENO, TCOOFF);
    int mark = open(".stalled", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (mark >= 0)
        close(mark);
    usleep(2500 * 1000);
    tcflow(STDOUT_FILENO, TCOON);
    mark = open(".resumed", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (mark >= 0)
        close(mark);
    _exit(0);
}

// Leaves a process behind in the child's group that keeps writing to the
// terminal, whatever the writes give.
static void leave_scribbler()
{
    pid_t scribbler = fork();
    if (scribbler == 0) {
        alarm(30);
        for (;;) {
            ssize_t written = write(STDOUT_FILENO, "SCRIBBLE", 8);
            (void)written;
            usleep(200 * 1000);
        }
    }
    write_pid(".scribbler", scribbler);
    usleep(300 * 1000);
}

// Runs on as a game that ignores hang-ups, until killed (at most 60 s).
[[noreturn]] static void ignore_hangups()
{
    signal(SIGHUP, SIG_IGN);
    write_pid(".game", getpid());
    write_all("IGNORING HANG-UPS\r\n");
    alarm(60);
    for (;;)
        pause();
}

int main()
{
    const char* behaviour = std::getenv("MISBEHAVE");
    int mark = open(".child-ran", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (mark >= 0)
        close(mark);
    if (behaviour == nullptr)
        behaviour = "";
    if (std::strcmp(behaviour, "exit") == 0)
        return 0;
    if (std::strcmp(behaviour, "status") == 0)
        return 255;
    if (std::strcmp(behaviour, "kill") == 0) {
        write_all("ABOUT TO BE KILLED");
        raise(SIGKILL);
    }
    if (std::strcmp(behaviour, "read-line") == 0) {
        char line[256];
        size_t length = 0;
        while (length < sizeof line) {
            ssize_t got = read(STDIN_FILENO, line + length, sizeof line - length);
            if (got <= 0)
                break;
            length += static_cast<size_t>(got);
            if (line[length - 1] == '\n' || line[length - 1] == '\r')
                break;
        }
        while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r'))
            --length;
        int file = open(".child-line", O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (file >= 0) {
            ssize_t written = write(file, line, length);
            close(file);
            return written == static_cast<ssize_t>(length) ? 0 : 1;
        }
        return 1;
    }
    if (std::strcmp(behaviour, "raw") == 0) {
        struct termios modes;
        if (tcgetattr(STDIN_FILENO, &modes) == 0) {
            cfmakeraw(&modes);
            tcsetattr(STDIN_FILENO, TCSANOW, &modes);
        }
        write_all("RAW MODE LEFT ON");
        return 0;
    }
    if (std::strcmp(behaviour, "stop-output") == 0)
        return tcflow(STDOUT_FILENO, TCOOFF) == 0 ? 0 : 1;
    if (std::strcmp(behaviour, "non-blocking") == 0)
        return fcntl(STDIN_FILENO, F_SETFL, fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK) == 0 ? 0 : 1;
    if (std::strcmp(behaviour, "reader") == 0 || std::strcmp(behaviour, "late-reader") == 0) {
        leave_reader(behaviour[0] == 'l');
        return 0;
    }
    if (std::strcmp(behaviour, "own-group") == 0) {
        setpgid(0, 0);
        return wait_for_key() ? 0 : 1;
    }
    if (std::strcmp(behaviour, "scribbler") == 0) {
        leave_scribbler();
        return 0;
    }
    if (std::strcmp(behaviour, "stop-and-report") == 0) {
        write_all("GAME-LINE\r\nAB");
        raise(SIGSTOP);
        struct termios saved, raw;
        tcgetattr(STDIN_FILENO, &saved);
        raw = saved;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
        write_all("\033[6n");
        alarm(5);
        char answer[32];
        size_t length = 0;
        while (length + 1 < sizeof answer && read(STDIN_FILENO, answer + length, 1) == 1 && answer[length++] != 'R') {
        }
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        int file = open(".cursor", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (file >= 0) {
            ssize_t written = write(file, answer + (length > 0 && answer[0] == '\033' ? 1 : 0),
                                    length - (length > 0 && answer[0] == '\033' ? 1 : 0));
            (void)written;
            close(file);
        }
        return 0;
    }
    if (std::strcmp(behaviour, "stall") == 0) {
        leave_staller();
        return 0;
    }
    if (std::strcmp(behaviour, "ignore-hangup") == 0)
        ignore_hangups();
    if (std::strcmp(behaviour, "stop-self") == 0) {
        write_all("STOPPING MYSELF\r\n");
        raise(SIGSTOP);
        return wait_for_key() ? 0 : 1;
    }
    for (const Behaviour& b : BEHAVIOURS) {
        if (std::strcmp(behaviour, b.name) == 0) {
            write_all(b.output);
            return 0;
        }
    }
    write_all("unknown behaviour\r\n");
    return 2;
}
