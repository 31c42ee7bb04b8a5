// A stand-in for the package's programs in the terminal tests: shows which
// program was started with which arguments, then waits for a key and ends.
// Built once and copied under each program's name.
#include <cstdio>
#include <cstring>
#include <termios.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    const char* name = std::strrchr(argv[0], '/');
    name = name ? name + 1 : argv[0];
    std::printf("\033[H\033[2J");
    std::printf("Demo stand-in for %s\r\n\r\n", name);
    std::printf("Started as: %s", name);
    for (int i = 1; i < argc; ++i)
        std::printf(" [%s]", argv[i]);
    std::printf("\r\n%d argument%s\r\n\r\n", argc - 1, argc == 2 ? "" : "s");
    std::printf("Press any key to return to the launcher.\r\n");
    std::fflush(stdout);

    struct termios saved;
    bool terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        struct termios raw = saved;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    char key;
    ssize_t got = read(STDIN_FILENO, &key, 1);
    if (terminal)
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    return got == 1 ? 0 : 1;
}
