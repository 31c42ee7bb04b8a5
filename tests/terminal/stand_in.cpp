// A stand-in for the package's programs in the terminal tests: shows which
// program was started with which arguments, then waits for a key and ends.
// Built once and copied under each program's name.
//
// With STAND_IN_READS_LINE set it is instead a game that prints lines: it
// writes where the cursor stands, without clearing, reads one line in the
// terminal's own modes, shows it, and then waits for a key.
#include "tests/terminal/raw_key.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    const char* name = std::strrchr(argv[0], '/');
    name = name ? name + 1 : argv[0];
    if (std::getenv("STAND_IN_READS_LINE") != nullptr) {
        std::printf("%s reads a line:\n", name);
        std::fflush(stdout);
        char line[128] = "";
        if (std::fgets(line, sizeof line, stdin) != nullptr)
            line[std::strcspn(line, "\r\n")] = 0;
        std::printf("Read line: [%s]\n", line);
        std::fflush(stdout);
        return read_raw_key() ? 0 : 1;
    }
    std::printf("\033[H\033[2J");
    std::printf("Demo stand-in for %s\r\n\r\n", name);
    std::printf("Started as: %s", name);
    for (int i = 1; i < argc; ++i)
        std::printf(" [%s]", argv[i]);
    std::printf("\r\n%d argument%s\r\n\r\n", argc - 1, argc == 2 ? "" : "s");
    std::printf("Press any key to return to the launcher.\r\n");
    std::fflush(stdout);

    return read_raw_key() ? 0 : 1;
}
