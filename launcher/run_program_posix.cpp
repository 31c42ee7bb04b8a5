#include "launcher/run_program.h"

#include <varn/console/console.h>
#include <varn/console/cp437.h>
#include <varn/console/device.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace varn {

#ifndef PATH_MAX
#define PATH_MAX 4096
#endif

// Every path, name and argument buffer of the program start.
constexpr int PATH_CAPACITY = PATH_MAX;

// A child starts with these at their defaults whatever the launcher did with
// them: a handler would be reset by the exec anyway, but an ignored signal
// stays ignored across it, and a game that cannot be stopped with Ctrl-C, or
// that dies silently on a closed pipe, is the launcher's fault.
static const int CHILD_DEFAULT_SIGNALS[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGPIPE, SIGALRM, SIGTERM,   SIGUSR1, SIGUSR2,
    SIGCHLD, SIGCONT, SIGTSTP, SIGTTIN, SIGTTOU, SIGWINCH, SIGURG,  SIGXCPU,
    SIGXFSZ, SIGVTALRM, SIGPROF,
};

// ---------------------------------------------------------------- look-up

static bool is_regular_file(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

static unsigned char fold_case(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// Equal names when ASCII letters are compared regardless of case; every
// other byte (the UTF-8 of accented letters included) must match exactly.
static bool same_letters(const char* a, const char* b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (fold_case(static_cast<unsigned char>(*a)) != fold_case(static_cast<unsigned char>(*b)))
            return false;
    }
    return *a == *b;
}

// Writes directory, '/', file into path. The caller has checked that it fits.
static void join_path(const char* directory, size_t directory_length, const char* file, char* path)
{
    std::memcpy(path, directory, directory_length);
    path[directory_length] = '/';
    std::strcpy(path + directory_length + 1, file);
}

// Looks for file (UTF-8) in the directory of directory_length bytes at
// directory, which need not be NUL-terminated. On success path holds the
// file's path.
static bool find_in_directory(const char* directory, size_t directory_length, const char* file,
                              char* path, int capacity)
{
    size_t file_length = std::strlen(file);
    // ASCII folding keeps the byte length, so every candidate has this length.
    if (directory_length + 1 + file_length + 1 > static_cast<size_t>(capacity))
        return false;
    join_path(directory, directory_length, file, path);
    if (is_regular_file(path))
        return true;

    // No exact name: scan for one that differs only in the case of its
    // letters, as a file copied from an old disk in upper case does. Of
    // several, the smallest by bytes, so the choice does not depend on the
    // order the directory happens to list them in.
    std::memcpy(path, directory, directory_length);
    path[directory_length] = '\0';
    DIR* listing = opendir(path);
    if (listing == nullptr)
        return false;
    char best[PATH_CAPACITY];
    best[0] = '\0';
    while (const dirent* entry = readdir(listing)) {
        if (!same_letters(entry->d_name, file))
            continue;
        if (best[0] != '\0' && std::strcmp(entry->d_name, best) >= 0)
            continue;
        join_path(directory, directory_length, entry->d_name, path);
        if (is_regular_file(path))
            std::strcpy(best, entry->d_name);
    }
    closedir(listing);
    if (best[0] == '\0')
        return false;
    join_path(directory, directory_length, best, path);
    return true;
}

// The folders a look-up has searched, by device and inode, so that one
// listed many times in PATH (under one spelling or several) is read once.
// Past the table's size a folder is searched again: slower, as correct.
constexpr int SEARCHED_SIZE = 256;

struct SearchedFolders {
    dev_t device[SEARCHED_SIZE];
    ino_t inode[SEARCHED_SIZE];
    int count;
};

// Whether the folder of length bytes at directory was searched before;
// notes it as searched when not, while the table has room. A folder that
// cannot be looked at counts as new: its search fails as it would have.
static bool searched_before(SearchedFolders* searched, const char* directory, size_t length)
{
    char folder[PATH_CAPACITY];
    if (length >= sizeof folder)
        return false;
    std::memcpy(folder, directory, length);
    folder[length] = '\0';
    struct stat info;
    if (stat(folder, &info) != 0)
        return false;
    for (int i = 0; i < searched->count; ++i) {
        if (searched->device[i] == info.st_dev && searched->inode[i] == info.st_ino)
            return true;
    }
    if (searched->count < SEARCHED_SIZE) {
        searched->device[searched->count] = info.st_dev;
        searched->inode[searched->count] = info.st_ino;
        ++searched->count;
    }
    return false;
}

int find_program(const char* name, char* path, int capacity)
{
    char file[PATH_CAPACITY];
    if (name == nullptr || path == nullptr || capacity <= 0 ||
        cp437_to_utf8(name, file, PATH_CAPACITY) <= 0)
        return -1;
    SearchedFolders searched;
    searched.count = 0;
    searched_before(&searched, ".", 1);
    if (find_in_directory(".", 1, file, path, capacity))
        return 0;
    const char* list = std::getenv("PATH");
    if (list == nullptr)
        return -1;
    for (const char* entry = list;;) {
        const char* end = std::strchr(entry, ':');
        if (end == nullptr)
            end = entry + std::strlen(entry);
        size_t length = static_cast<size_t>(end - entry);
        const char* folder = length == 0 ? "." : entry;
        size_t folder_length = length == 0 ? 1 : length;
        // One too long for path is passed over, not noted: under a shorter
        // spelling further on it may fit.
        bool fits = folder_length + 1 + std::strlen(file) + 1 <= static_cast<size_t>(capacity);
        bool found = fits && !searched_before(&searched, folder, folder_length) &&
                     find_in_directory(folder, folder_length, file, path, capacity);
        if (found)
            return 0;
        if (*end == '\0')
            return -1;
        entry = end + 1;
    }
}

// ------------------------------------------------------------------ start

// Sets the launcher's own disposition of signal for the time a child runs,
// keeping the one it had in saved.
static void hold_signal(int signal, bool ignore, struct sigaction* saved)
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = ignore ? SIG_IGN : SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, saved);
}

// ------------------------------------------------------------------ jobs
//
// A child runs as a job of its own, as a shell runs one: its own process
// group, given the terminal's foreground while it runs. Ctrl-C, Ctrl-\ and
// Ctrl-Z then reach the child alone, and whatever it leaves behind still
// reading the terminal is stopped by the kernel instead of taking keys.

// Gives the terminal's foreground to group. A process that changes it from
// outside the foreground would be stopped by SIGTTOU: blocked meanwhile.
static void give_terminal(pid_t group)
{
    sigset_t ttou, saved;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &saved);
    tcsetpgrp(STDIN_FILENO, group);
    sigprocmask(SIG_SETMASK, &saved, nullptr);
}

// The child's side of the fork: only async-signal-safe calls until the exec.
// Its own group and the foreground are set here as well as in the parent,
// whichever runs first. When the exec fails its errno goes back through the
// report pipe, which the exec closes on success.
[[noreturn]] static void start_child(const char* path, char* const argv[], int report, bool job)
{
    setpgid(0, 0);
    if (job)
        give_terminal(getpid());
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signal : CHILD_DEFAULT_SIGNALS)
        sigaction(signal, &action, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);

    // execv, not execvp: no second search, and a file the system cannot run
    // (ENOEXEC) is never handed to a shell.
    execv(path, argv);
    int failure = errno;
    ssize_t written = write(report, &failure, sizeof failure);
    (void)written;
    _exit(127);
}

// The child has stopped: Ctrl-Z, a stop it sent itself, or SIGTTIN/SIGTTOU.
// With the terminal still the child's, the player (or the child) asked for a
// stop: the launcher takes the terminal back and stops with it, so that the
// player's shell sees one stopped job. With the terminal the launcher's, the
// launcher was itself stopped and continued meanwhile, and its shell handed
// the terminal to it: the child, stopped reading or writing it, only needs
// it back. Continued in the background (bg), the two stop again until the
// shell brings the job back; an ending signal meanwhile ends the child's
// group too, the job ending as one. The child goes on afterwards, in the
// foreground when the launcher has it. Returns whether the launcher holds
// its terminal (else the shell does, and it must not be taken).
static bool continue_stopped_child(pid_t child, bool job)
{
    bool holds = true;
    if (job) {
        pid_t foreground = tcgetpgrp(STDIN_FILENO);
        if (foreground == child)
            give_terminal(getpgrp());
        bool stop = foreground != getpgrp();
        while (stop) {
            int outcome = device_stop_with_child();
            if (outcome > 0)
                kill(-child, outcome);
            stop = outcome == 0 && tcgetpgrp(STDIN_FILENO) != getpgrp();
        }
        holds = tcgetpgrp(STDIN_FILENO) == getpgrp();
        if (holds)
            give_terminal(child);
    } else {
        device_stop_with_child();
    }
    kill(-child, SIGCONT);
    return holds;
}

// The launcher was stopped alone (SIGSTOP from outside) while the child ran,
// and has been continued. Brought back to the foreground (fg), it holds the
// terminal its shell gave it: the child gets it again and goes on, as after
// a stop they took together. Continued in the background, the terminal is
// the shell's and the child runs on as it did; stopped and continued
// without a shell taking part (from a script), the child has kept it.
// Returns whether the terminal is the launcher's or the child's, not the
// shell's.
static bool continue_after_own_stop(pid_t child)
{
    pid_t foreground = tcgetpgrp(STDIN_FILENO);
    if (foreground == getpgrp()) {
        give_terminal(child);
        kill(-child, SIGCONT);
    }
    return foreground == getpgrp() || foreground == child;
}

// The parent's side: learns whether the exec succeeded, then waits for the
// end, seeing stops too, asleep in the device between changes. Signals the
// console's device records (a resize, SIGCONT after a stop) interrupt the
// calls; they are simply made again.
static int wait_child(pid_t child, int report, bool job, bool* holds)
{
    int failure = 0;
    ssize_t got;
    do {
        got = read(report, &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    int status = 0;
    pid_t ended;
    for (;;) {
        ended = waitpid(child, &status, WUNTRACED | WNOHANG);
        if (ended == 0) {
            if (device_wait_child() && job)
                *holds = continue_after_own_stop(child);
            continue;
        }
        if (ended < 0 && errno == EINTR)
            continue;
        if (ended == child && WIFSTOPPED(status)) {
            *holds = continue_stopped_child(child, job);
            continue;
        }
        break;
    }
    if (got != 0 || ended != child)
        return -1;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 256 + WTERMSIG(status);
    return -1;
}

int run_program(const char* name, const char* arg1, const char* arg2)
{
    char path[PATH_CAPACITY];
    if (find_program(name, path, PATH_CAPACITY) != 0)
        return -1;

    const char* given[3] = {name, arg1, arg2};
    char text[3][PATH_CAPACITY];
    char* argv[4] = {nullptr, nullptr, nullptr, nullptr};
    for (int i = 0; i < 3 && given[i] != nullptr; ++i) {
        if (cp437_to_utf8(given[i], text[i], PATH_CAPACITY) < 0)
            return -1;
        argv[i] = text[i];
    }

    int report[2];
    if (pipe(report) != 0)
        return -1;
    fcntl(report[0], F_SETFD, FD_CLOEXEC);
    fcntl(report[1], F_SETFD, FD_CLOEXEC);

    console_release();
    // The child is a job when the launcher holds its terminal's foreground
    // (tests and pipelines may run it without one).
    bool job = isatty(STDIN_FILENO) && tcgetpgrp(STDIN_FILENO) == getpgrp();
    // The child's group has the foreground, so Ctrl-C and Ctrl-\ reach it
    // alone, and a SIGINT or SIGQUIT that reaches the launcher then was
    // sent from outside: it ends the job as any ending signal does (the
    // console ends the child's group). Without a job of its own the child
    // shares the keys' signals with the launcher, which ignores them.
    // Ctrl-Z reaches the child alone too, and the launcher follows a stopped
    // child into the stop itself (raising SIGTSTP at its default). A stop
    // signal that reaches the launcher meanwhile was sent from outside, and
    // would stop it alone, the child still holding the terminal and taking
    // the shell's keys: ignored. Ignoring is enough, where passing it on to
    // the child would need a handler of its own here; the child starts with
    // all three at their defaults. SIGCHLD at its default keeps the child's
    // status for waitpid.
    struct sigaction saved_int {}, saved_quit {}, saved_tstp, saved_ttin, saved_ttou, saved_chld;
    if (!job) {
        hold_signal(SIGINT, true, &saved_int);
        hold_signal(SIGQUIT, true, &saved_quit);
    }
    hold_signal(SIGTSTP, true, &saved_tstp);
    hold_signal(SIGTTIN, true, &saved_ttin);
    hold_signal(SIGTTOU, true, &saved_ttou);
    hold_signal(SIGCHLD, false, &saved_chld);

    pid_t child = fork();
    if (child == 0) {
        close(report[0]);
        start_child(path, argv, report[1], job);
    }
    close(report[1]);
    int result = -1;
    if (child > 0) {
        setpgid(child, child);
        if (job)
            give_terminal(child);
        device_child_started(child);
        // Whether the launcher holds its terminal, for the child to give
        // back; not when a stop left it to the shell.
        bool holds = true;
        result = wait_child(child, report[0], job, &holds);
        if (job && holds) {
            give_terminal(getpgrp());
            // Whatever the child left in its group, now in the background,
            // is stopped by the kernel when it next begins a read of the
            // terminal; one already waiting in a read would go on taking
            // keys. SIGTTIN, what the kernel sends such a reader, cuts that
            // read short, so that it begins again and meets the check.
            kill(-child, SIGTTIN);
        }
    }
    close(report[0]);

    if (!job) {
        sigaction(SIGINT, &saved_int, nullptr);
        sigaction(SIGQUIT, &saved_quit, nullptr);
    }
    sigaction(SIGTSTP, &saved_tstp, nullptr);
    sigaction(SIGTTIN, &saved_ttin, nullptr);
    sigaction(SIGTTOU, &saved_ttou, nullptr);
    sigaction(SIGCHLD, &saved_chld, nullptr);
    console_reclaim();
    return result;
}

}  // namespace varn
