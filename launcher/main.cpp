// The launcher program. --help and --version answer on standard output
// without touching the terminal; every other argument is ignored, and the
// exit status is 0 (the terminal device ends with its own on a refusal or a
// signal).
#include <varn/console/console.h>
#include "launcher/launcher.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

using namespace varn;

#ifndef LAUNCHER_VERSION
#error "LAUNCHER_VERSION is the program's version"
#endif

// The help, as the system the launcher runs on calls things: a console
// window and the README beside the program on Windows, a terminal and the
// manual page elsewhere.
#ifdef _WIN32
#define USAGE_OPTIONS "[--help | /? | --version]"
#define USAGE_SCREEN "a console window (cmd, PowerShell,\nWindows Terminal)"
#define USAGE_HELP "  --help, /?  show this text and end\n"
#define USAGE_MORE "See README.txt beside the program."
#else
#define USAGE_OPTIONS "[--help | --version]"
#define USAGE_SCREEN "a terminal"
#define USAGE_HELP "  --help     show this text and end\n"
#define USAGE_MORE "See varn-launcher(6)."
#endif

static const char USAGE[] =
    "Usage: varn-launcher " USAGE_OPTIONS "\n"
    "\n"
    "The launcher of the VARN game package. Start it in the folder that holds\n"
    "the package: it shows the title screen and its menu, starts varn.exe,\n"
    "select.exe and mapgen.exe (from that folder or along PATH) with the\n"
    "chosen scenario or map, and comes back when they end. It needs " USAGE_SCREEN "\n"
    "of at least 80 x 25. The arrows move the bar, Enter or Esc chooses.\n"
    "\n"
    USAGE_HELP
    "  --version  show the name and version and end\n"
    "\n"
    "Other arguments are ignored. " USAGE_MORE "\n";

// Whether an argument asks for the help: --help, and on Windows /? as its
// programs take it.
static bool asks_help(const char* argument)
{
#ifdef _WIN32
    if (std::strcmp(argument, "/?") == 0)
        return true;
#endif
    return std::strcmp(argument, "--help") == 0;
}

// Writes text on standard output; 0 when it all got there, else 1 with the
// reason in one line on standard error, as the program's refusals are.
static int answer(const char* text)
{
    std::fputs(text, stdout);
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return 0;
    int failure = errno;
    std::fprintf(stderr, "varn-launcher: cannot write to standard output: %s\n", std::strerror(failure));
    return 1;
}

int main(int argc, char** argv)
{
    set_program_name(argv[0]);
    // The first of the two options wins; "--" ends the options.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            break;
        if (asks_help(argv[i]))
            return answer(USAGE);
        if (std::strcmp(argv[i], "--version") == 0)
            return answer("varn-launcher " LAUNCHER_VERSION "\n");
    }
    run_launcher();
    console_end();
    return 0;
}
