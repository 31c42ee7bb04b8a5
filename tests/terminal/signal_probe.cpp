// A program on the toolkit that opens the console, presents one screen,
// runs a program (true) as the launcher runs a game, and closes it, writing every signal's disposition, the signal mask and the
// signal asked for at the parent's end to .signals-before (before opening)
// and .signals-after (after closing): a screen of the package that closes
// the console and carries on must find them all as they were.
#include <varn/console/console.h>
#include "launcher/run_program.h"
#include <varn/window/window.h>

#include <csignal>
#include <cstdio>
#include <sys/prctl.h>

using namespace varn;

// The C library's own flag on every handler it installs (the return path
// into it); not the program's to set or to see.
constexpr unsigned LIBRARY_RESTORER = 0x04000000;

static const char* handler_kind(const struct sigaction& action)
{
    if (action.sa_handler == SIG_DFL)
        return "default";
    if (action.sa_handler == SIG_IGN)
        return "ignored";
    return "caught";
}

static void record(const char* file)
{
    FILE* out = std::fopen(file, "w");
    if (out == nullptr)
        return;
    sigset_t mask;
    sigprocmask(SIG_BLOCK, nullptr, &mask);
    for (int signal_number = 1; signal_number <= SIGRTMAX; ++signal_number) {
        struct sigaction action;
        if (sigaction(signal_number, nullptr, &action) != 0)
            continue;
        std::fprintf(out, "%d %s flags %x%s\n", signal_number, handler_kind(action),
                     static_cast<unsigned>(action.sa_flags) & ~LIBRARY_RESTORER, sigismember(&mask, signal_number) ? " blocked" : "");
    }
    int parent_death = 0;
    prctl(PR_GET_PDEATHSIG, &parent_death);
    std::fprintf(out, "parent death %d\n", parent_death);
    std::fclose(out);
}

int main()
{
    record(".signals-before");
    set_video_mode(3);
    hide_cursor();
    print_text(&full_screen, "SIGNAL PROBE");
    poll_key();
    run_program("true");
    console_end();
    record(".signals-after");
    std::puts("PROBE-DONE");
    return 0;
}
