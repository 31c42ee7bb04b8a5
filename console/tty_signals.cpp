// The terminal device's signals: handlers that record what happened and
// wake the input loop, and the loop's side that acts on it.
//
// Signal handlers are the one registered function POSIX forces on this
// design. They only record what happened and wake the input loop, which acts
// on it; the fatal path alone restores the terminal itself and re-raises.
#include "console/device.h"
#include "console/tty.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

volatile sig_atomic_t resize_seen;
volatile sig_atomic_t stop_seen;
volatile sig_atomic_t ending_signal;

// Signals the device handles, and their dispositions before we took them.
static const int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
static const int FATAL_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
static struct sigaction previous_ending[4];
static struct sigaction previous_fatal[5];
static struct sigaction previous_other[2];

static void wake_loop()
{
    int saved = errno;
    char byte = 0;
    if (tty.wake_pipe[1] >= 0 && write(tty.wake_pipe[1], &byte, 1) < 0) {
        // A full pipe already holds a wake-up.
    }
    errno = saved;
}

static void on_resize(int)
{
    resize_seen = 1;
    wake_loop();
}

static void on_stop(int)
{
    stop_seen = 1;
    wake_loop();
}

static void on_ending(int signal_number)
{
    ending_signal = signal_number;
    wake_loop();
}

static void on_fatal(int signal_number)
{
    if (tty.restore_length > 0 && write(STDOUT_FILENO, tty.restore, static_cast<size_t>(tty.restore_length)) < 0) {
        // Nothing more can be done for the screen.
    }
    if (tty.have_found_modes)
        tcsetattr(STDIN_FILENO, TCSANOW, &tty.found_modes);
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

static void install(int signal_number, void (*handler)(int), struct sigaction* previous)
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = signal_number == SIGWINCH || signal_number == SIGTSTP ? SA_RESTART : 0;
    sigaction(signal_number, &action, previous);
}

void install_handlers()
{
    for (int i = 0; i < 4; ++i)
        install(ENDING_SIGNALS[i], on_ending, &previous_ending[i]);
    for (int i = 0; i < 5; ++i)
        install(FATAL_SIGNALS[i], on_fatal, &previous_fatal[i]);
    install(SIGWINCH, on_resize, &previous_other[0]);
    install(SIGTSTP, on_stop, &previous_other[1]);
}

void restore_handlers()
{
    for (int i = 0; i < 4; ++i)
        sigaction(ENDING_SIGNALS[i], &previous_ending[i], nullptr);
    for (int i = 0; i < 5; ++i)
        sigaction(FATAL_SIGNALS[i], &previous_fatal[i], nullptr);
    sigaction(SIGWINCH, &previous_other[0], nullptr);
    sigaction(SIGTSTP, &previous_other[1], nullptr);
}

void raise_default(int signal_number)
{
    signal(signal_number, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal_number);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal_number);
}

void handle_signals()
{
    if (tty.wake_pipe[0] >= 0) {
        char drain[64];
        while (read(tty.wake_pipe[0], drain, sizeof drain) > 0) {
        }
    }
    if (ending_signal != 0) {
        int signal_number = ending_signal;
        device_close();
        // End the way the signal asks, so the parent sees what happened.
        raise_default(signal_number);
        std::_Exit(128 + signal_number);
    }
    if (stop_seen) {
        stop_seen = 0;
        // Suspend: hand the terminal back to the shell, stop, and on resuming
        // take it again and repaint everything.
        attrset(A_NORMAL);
        endwin();
        raise_default(SIGTSTP);
        install(SIGTSTP, on_stop, nullptr);
        refresh();
        resize_seen = 1;
    }
    if (resize_seen) {
        resize_seen = 0;
        read_size();
        lay_out();
        present(true);
    }
}

