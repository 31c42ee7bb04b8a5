// One key read from the terminal as a game reads it: no line editing, no
// echo, the terminal's modes put back afterwards. Shared by the terminal
// tests' child programs.
#pragma once

#include <termios.h>
#include <unistd.h>

// Returns true when a key was read (into *key when given).
inline bool read_raw_key(char* key = nullptr)
{
    struct termios saved;
    bool terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        struct termios raw = saved;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    char got_key;
    ssize_t got = read(STDIN_FILENO, &got_key, 1);
    if (terminal)
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    if (got == 1 && key != nullptr)
        *key = got_key;
    return got == 1;
}
