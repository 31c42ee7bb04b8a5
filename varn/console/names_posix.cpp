// The program's arguments and its files' names in code page 437 on a POSIX
// system, whose names are UTF-8 bytes.
#include <varn/console/console.h>
#include <varn/console/cp437.h>

namespace varn {

// Room for the converted arguments: a code page 437 form is never longer
// than its UTF-8 one.
constexpr int ARGUMENT_BYTES = 65536;
constexpr int MOST_ARGUMENTS = 1024;
// The longest path open_file converts.
constexpr int PATH_BYTES = 4096;

static char argument_text[ARGUMENT_BYTES];
static char* arguments[MOST_ARGUMENTS + 1];

char** console_arguments(int* argc, char** argv)
{
    if (*argc > MOST_ARGUMENTS)
        return argv;
    int used = 0;
    for (int i = 0; i < *argc; ++i) {
        int length = utf8_to_cp437(argv[i], argument_text + used, ARGUMENT_BYTES - used);
        if (length < 0) {
            arguments[i] = argv[i];
            continue;
        }
        arguments[i] = argument_text + used;
        used += length + 1;
    }
    arguments[*argc] = nullptr;
    return arguments;
}

std::FILE* open_file(const char* name, const char* mode)
{
    static char path[PATH_BYTES];
    if (cp437_to_utf8(name, path, PATH_BYTES) < 0)
        return nullptr;
    return std::fopen(path, mode);
}

}  // namespace varn
