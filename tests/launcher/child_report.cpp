// A stand-in child for the program start tests: writes what it was given to
// the file named by CHILD_REPORT, one item a line:
//   arg <text>        each argv entry, argv[0] first
//   cwd <directory>   the current directory
//   mark <text>       the CHILD_MARK variable, "(unset)" without it
//   not-default <n>   each common signal whose disposition is not SIG_DFL
//   blocked <n>       each signal blocked at start
//   own-group yes|no  whether it leads a process group of its own
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char** argv)
{
    const char* report_name = std::getenv("CHILD_REPORT");
    if (report_name == nullptr)
        return 2;
    std::FILE* report = std::fopen(report_name, "w");
    if (report == nullptr)
        return 2;
    for (int i = 0; i < argc; ++i)
        std::fprintf(report, "arg %s\n", argv[i]);
    char directory[PATH_MAX];
    std::fprintf(report, "cwd %s\n", getcwd(directory, sizeof directory) ? directory : "(error)");
    const char* mark = std::getenv("CHILD_MARK");
    std::fprintf(report, "mark %s\n", mark ? mark : "(unset)");

    const int common[] = {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGUSR1, SIGUSR2,
                          SIGCHLD, SIGTSTP, SIGTTIN, SIGTTOU, SIGWINCH, SIGCONT};
    for (int signal_number : common) {
        struct sigaction now;
        if (sigaction(signal_number, nullptr, &now) == 0 && now.sa_handler != SIG_DFL)
            std::fprintf(report, "not-default %d\n", signal_number);
    }
    sigset_t mask;
    sigprocmask(SIG_SETMASK, nullptr, &mask);
    for (int signal_number = 1; signal_number < 32; ++signal_number) {
        if (sigismember(&mask, signal_number) == 1)
            std::fprintf(report, "blocked %d\n", signal_number);
    }
    std::fprintf(report, "own-group %s\n", getpgrp() == getpid() ? "yes" : "no");
    std::fclose(report);
    return 0;
}
