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
//   region       leaves a scroll region of rows 5-10
//   origin       leaves that region with origin mode on
//   insert       leaves insert mode on
//   no-wrap      leaves automatic margins off
//   keypad       leaves the cursor keys and keypad in application mode
//   read-line    reads a line from the terminal, as the modes it finds have
//                it, and leaves it (without its end) in the file .child-line
//
// Each ends at once afterwards, having first left the file .child-ran in the
// current directory, so that a test knows it has run. (For a child that
// waits for a key, the tests use the demo's stand-in.)
#include <csignal>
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
    {"region", "\033[5;10r\033[10;1HSCROLL REGION\r\n\r\n"},
    {"origin", "\033[5;10r\033[?6h\033[1;1HORIGIN MODE"},
    {"insert", "\033[4hINSERT MODE"},
    {"no-wrap", "\033[?7lNO WRAP"},
    {"keypad", "\033[?1h\033=APPLICATION KEYPAD"},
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
    for (const Behaviour& b : BEHAVIOURS) {
        if (std::strcmp(behaviour, b.name) == 0) {
            write_all(b.output);
            return 0;
        }
    }
    write_all("unknown behaviour\r\n");
    return 2;
}
