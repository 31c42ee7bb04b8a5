// The terminal device's signals: handlers that record what happened and
// wake the input loop, and the loop's side that acts on it.
//
// Signal handlers are the one registered function POSIX forces on this
// design. They only record what happened and wake the input loop, which acts
// on it; the fatal path alone restores the terminal itself and re-raises, and
// so does an ending signal the loop could never act on (a second one, or one
// arriving while the terminal takes no output).
//
// Every signal whose default action ends the process is handled here, so
// that none ends it with the terminal still taken. None is ignored.
#include <varn/console/device.h>
#include "devices/tty/tty.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/ioctl.h>
#ifdef __linux__
#include <sys/prctl.h>
#else
#include <sys/event.h>
#endif
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace varn {

volatile sig_atomic_t resize_seen;
volatile sig_atomic_t resize_count;
volatile sig_atomic_t stop_seen;
volatile sig_atomic_t continue_seen;
volatile sig_atomic_t ending_signal;

// Ending signals that come from outside, at any moment: recorded, and the
// loop gives the terminal back before ending as the signal asks. SIGPIPE
// comes from a write to a closed pipe: the write fails and the loop ends.
// The real-time signals (default: end) are handled as these too, where the
// system has them (Linux, as SIGPWR and SIGSTKFLT).
static const int ENDING_SIGNALS[] = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2,
                                     SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,
#ifdef SIGPWR
                                     SIGPWR,
#endif
#ifdef SIGSTKFLT
                                     SIGSTKFLT,
#endif
};
#ifdef SIGRTMIN
#define VARN_FIRST_REAL_TIME SIGRTMIN
#define VARN_LAST_REAL_TIME SIGRTMAX
#else
#define VARN_FIRST_REAL_TIME 1
#define VARN_LAST_REAL_TIME 0
#endif
// Signals raised by the instruction or the call that faulted: returning
// would repeat the fault, or lose it, so the handler restores and re-raises.
// SIGXFSZ is raised by the very write that passed the file-size limit.
static const int FATAL_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP, SIGXFSZ};
// Signals the device acts on without ending. SIGTTIN and SIGTTOU from
// outside stop the launcher as SIGTSTP does, the terminal given back first.
// They are taken even when the parent left them ignored: the kernel raises
// them for a terminal call made from the background, and only a handler
// learns of it (ignored, a read there fails and a change of modes goes
// through onto the shell's terminal).
static const int OTHER_SIGNALS[] = {SIGWINCH, SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT};

// Each signal's disposition before we took it, by signal number.
static struct sigaction previous[NSIG];
#ifdef __linux__
// The signal the program was to get at its parent's end, before we took it.
static int previous_parent_death_signal;
#else
// A kqueue that turns readable at the parent's end, watched with the input.
static int parent_watch = -1;
#endif
// The program's parent when the console opened.
static pid_t first_parent;

// How long a child's group has to end after SIGHUP before SIGKILL.
constexpr int CHILD_GRACE_MS = 1000;
// Set while the child's group is being ended on the way out: a second
// ending signal then (a hang-up seen twice, the parent's end after the
// terminal's) must not cut that short.
static volatile sig_atomic_t ending_child_group;

static void wake_loop()
{
    int saved = errno;
    char byte = 0;
    if (tty.wake_pipe[1] >= 0 && write(tty.wake_pipe[1], &byte, 1) < 0) {
        // A full pipe already holds a wake-up.
    }
    errno = saved;
}

// How long the terminal may take to make room for output before it counts
// as taking none: a terminal emulator busy elsewhere reads late.
constexpr int OUTPUT_PATIENCE_MS = 250;

// Whether the terminal takes output, within a moment. A flow-stopped
// terminal, or a link that has stopped reading, has no room: a write would
// wait for ever.
static bool output_writable()
{
    struct pollfd out = {STDOUT_FILENO, POLLOUT, 0};
    return poll(&out, 1, OUTPUT_PATIENCE_MS) == 1 && (out.revents & POLLOUT) != 0;
}

// Blocks SIGTTOU, keeping the mask it replaces in saved (put back with
// sigprocmask(SIG_SETMASK, saved)): a terminal call from the background
// then goes through instead of stopping the program. Safe in a signal
// handler.
static void block_ttou(sigset_t* saved)
{
    sigset_t ttou;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, saved);
}

// Sets the terminal's foreground to group, SIGTTOU blocked meanwhile (a
// change of the foreground from the background raises it). Safe in a
// signal handler.
static void set_foreground(pid_t group)
{
    sigset_t saved;
    block_ttou(&saved);
    tcsetpgrp(STDIN_FILENO, group);
    sigprocmask(SIG_SETMASK, &saved, nullptr);
}

// Ends the running child's process group as a hang-up ends a job: the
// signal asking it to end (SIGHUP for a hang-up, SIGTERM for any other
// reason), SIGCONT should it be stopped, SIGKILL to whatever is left after a
// short grace, the child reaped; the terminal's foreground taken back from
// it. Safe in a signal handler.
static void end_child_group(int request)
{
    pid_t child = tty.child;
    if (child <= 0)
        return;
    tty.child = 0;
    ending_child_group = 1;
    kill(-child, request);
    kill(-child, SIGCONT);
    for (int waited = 0; waited < CHILD_GRACE_MS; waited += 20) {
        if (waitpid(child, nullptr, WNOHANG) != 0)
            break;
        struct timespec pause = {0, 20 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    kill(-child, SIGKILL);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    if (tcgetpgrp(STDIN_FILENO) == child)
        set_foreground(getpgrp());
}

// Whether two sets of terminal modes are the same, field by field: the
// record has padding that tcgetattr leaves as it was, so comparing it whole
// would depend on what the stack held.
static bool same_modes(const struct termios& a, const struct termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// The screen given back from the background, where the shell has taken the
// terminal while the program still had its screen on it (its parent ended,
// and the shell took the foreground): the restore string, written with
// SIGTTOU blocked, unless the terminal's modes ask background programs not
// to write (TOSTOP) and are not the program's own; the modes found put back
// only when the program's own are still on the terminal. Nothing when a stop
// has given the screen back already. Safe in a signal handler.
static void leave_screen_from_background()
{
    struct termios now;
    if (!tty.open || tty.screen_handed_back || tcgetattr(STDIN_FILENO, &now) != 0)
        return;
    bool own = tty.have_own_modes && same_modes(now, tty.own_modes);
    if ((now.c_lflag & TOSTOP) != 0 && !own)
        return;
    sigset_t saved;
    block_ttou(&saved);
    if (tty.restore_length > 0 && output_writable() &&
        write(STDOUT_FILENO, tty.restore, static_cast<size_t>(tty.restore_length)) < 0) {
        // Nothing more can be done for the screen.
    }
    if (own && tty.have_found_modes)
        tcsetattr(STDIN_FILENO, TCSANOW, &tty.found_modes);
    tty.screen_handed_back = true;
    sigprocmask(SIG_SETMASK, &saved, nullptr);
}

// Ends the process from a handler with what is safe there: the found modes
// (which never wait for output), the constant restore string only when the
// terminal takes output and is ours (not a child's, nor the shell's after a
// stop: from the background a change of modes would stop the process right
// here), then the signal's default action. With the child's group, a child
// running is ended first and the terminal is ours again; else the child
// keeps it.
[[noreturn]] static void end_now(int signal_number, bool with_child_group)
{
    bool ours = tty.open && !tty.released;
    if (with_child_group && tty.open && tty.released && tty.child > 0) {
        end_child_group(SIGHUP);
        ours = true;
    }
    if (ours && !in_background()) {
        if (tty.restore_length > 0 && output_writable() &&
            write(STDOUT_FILENO, tty.restore, static_cast<size_t>(tty.restore_length)) < 0) {
            // Nothing more can be done for the screen.
        }
        if (tty.have_found_modes)
            tcsetattr(STDIN_FILENO, TCSANOW, &tty.found_modes);
    } else if (ours) {
        leave_screen_from_background();
    }
    raise_default(signal_number);
    _exit(128 + signal_number);
}

static void on_resize(int)
{
    resize_seen = 1;
    resize_count = resize_count + 1;
    wake_loop();
}

static void on_stop(int signal_number)
{
    stop_seen = signal_number;
    wake_loop();
}

static void on_continue(int)
{
    continue_seen = 1;
    wake_loop();
}

static void on_ending(int signal_number)
{
    if (ending_child_group)
        return;
    // The loop may never act on this one: a first is still waiting (the
    // loop is stuck, usually in a write), or the terminal takes no output,
    // so the loop's own restoring would wait for ever. End here.
    if (ending_signal != 0 || (tty.open && !tty.released && !output_writable()))
        end_now(signal_number, false);
    ending_signal = signal_number;
    wake_loop();
}

// A fault of the program's own ends a game it started too: nobody would be
// left to take the terminal back from it.
static void on_fatal(int signal_number)
{
    end_now(signal_number, true);
}

// A child changed state: the wait for it wakes and looks.
static void on_child(int)
{
    wake_loop();
}

// Installs handler, keeping the disposition it replaces in saved (unless null).
static void install(int signal_number, void (*handler)(int), struct sigaction* saved)
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // The ending signals cut a blocking call short; resizes, SIGTSTP and
    // SIGCONT are acted on when the loop next wakes. SIGTTIN and SIGTTOU cut
    // it short too: raised by the kernel for a terminal call made from the
    // background, a restarted call would raise them again for ever; cut
    // short, it fails and the loop stops as they ask.
    bool restart = handler == on_resize || handler == on_continue || handler == on_child || signal_number == SIGTSTP;
    action.sa_flags = restart ? SA_RESTART : 0;
    sigaction(signal_number, &action, saved);
}

// Records a hang-up when the parent the program started under is gone.
static void note_parent_gone()
{
    if (ending_signal == 0 && getppid() != first_parent)
        ending_signal = SIGHUP;
}

void install_handlers()
{
    for (int signal_number : ENDING_SIGNALS)
        install(signal_number, on_ending, &previous[signal_number]);
    for (int signal_number = VARN_FIRST_REAL_TIME; signal_number <= VARN_LAST_REAL_TIME; ++signal_number)
        install(signal_number, on_ending, &previous[signal_number]);
    for (int signal_number : FATAL_SIGNALS)
        install(signal_number, on_fatal, &previous[signal_number]);
    install(SIGWINCH, on_resize, &previous[SIGWINCH]);
    install(SIGTSTP, on_stop, &previous[SIGTSTP]);
    install(SIGTTIN, on_stop, &previous[SIGTTIN]);
    install(SIGTTOU, on_stop, &previous[SIGTTOU]);
    install(SIGCONT, on_continue, &previous[SIGCONT]);
    // The parent's end (the script that started the program killed, the
    // shell gone) is the job's end, and the shell may take the terminal
    // back meanwhile: a hang-up, noticed where nothing else would tell. The
    // kernel's notice of it is a SIGWINCH, which only wakes the loop: it
    // comes also when the thread that started the program ends in a parent
    // that goes on, so the loop looks at the parent itself.
    first_parent = getppid();
#ifdef __linux__
    prctl(PR_GET_PDEATHSIG, &previous_parent_death_signal);
    prctl(PR_SET_PDEATHSIG, SIGWINCH);
#else
    // Elsewhere (macOS, the BSDs) the kernel tells of the parent's exit
    // through a kqueue, which wakes the waits as the wake pipe does.
    parent_watch = kqueue();
    if (parent_watch >= 0) {
        struct kevent watch;
        EV_SET(&watch, first_parent, EVFILT_PROC, EV_ADD | EV_ONESHOT, NOTE_EXIT, 0, nullptr);
        if (kevent(parent_watch, &watch, 1, nullptr, 0, nullptr) != 0) {
            close(parent_watch);
            parent_watch = -1;
        }
    }
#endif
    note_parent_gone();
}

void restore_handlers()
{
    for (int signal_number : ENDING_SIGNALS)
        sigaction(signal_number, &previous[signal_number], nullptr);
    for (int signal_number = VARN_FIRST_REAL_TIME; signal_number <= VARN_LAST_REAL_TIME; ++signal_number)
        sigaction(signal_number, &previous[signal_number], nullptr);
    for (int signal_number : FATAL_SIGNALS)
        sigaction(signal_number, &previous[signal_number], nullptr);
    for (int signal_number : OTHER_SIGNALS)
        sigaction(signal_number, &previous[signal_number], nullptr);
#ifdef __linux__
    prctl(PR_SET_PDEATHSIG, previous_parent_death_signal);
#else
    if (parent_watch >= 0)
        close(parent_watch);
    parent_watch = -1;
#endif
}

int parent_watch_descriptor()
{
#ifdef __linux__
    return -1;
#else
    return parent_watch;
#endif
}

// Sets signal_number to its default action and unblocks it.
static void take_default(int signal_number)
{
    signal(signal_number, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal_number);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void raise_default(int signal_number)
{
    take_default(signal_number);
    raise(signal_number);
}

void stop_own_group()
{
    take_default(SIGTSTP);
    // Delivered to this process too before kill returns.
    kill(0, SIGTSTP);
}

static void drain_wake_pipe()
{
    if (tty.wake_pipe[0] >= 0) {
        char drain[64];
        while (read(tty.wake_pipe[0], drain, sizeof drain) > 0) {
        }
    }
}

// Ends the process as the recorded ending signal asks, the terminal given
// back first where it is still the launcher's.
[[noreturn]] static void end_as_asked(int signal_number)
{
    // Giving the screen back writes; on a terminal that takes no output
    // that would wait for ever.
    if (!output_writable())
        end_now(signal_number, false);
    // Ended while stopped (the shell's kill sends SIGCONT after the signal):
    // the stop gave the terminal back and the shell holds it; any terminal
    // call from the background would stop the launcher again. Or the shell
    // took the terminal while the screen was still up (the parent ended):
    // only the screen is given back from there.
    // SIGTTOU is blocked meanwhile: should the shell take the terminal
    // while the screen is being given back (the parent has just ended), the
    // rest is still written, where it would fail or stop the program.
    if (!in_background()) {
        sigset_t saved;
        block_ttou(&saved);
        device_close();
        sigprocmask(SIG_SETMASK, &saved, nullptr);
    } else {
        leave_screen_from_background();
    }
    // End the way the signal asks, so the parent sees what happened.
    raise_default(signal_number);
    std::_Exit(128 + signal_number);
}

long long monotonic_ms()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// A burst of resizes (a window dragged, a shrink and a grow, a signal sent
// again and again) is laid out once, when no SIGWINCH has come for this
// long: each lay-out repaints the whole screen.
constexpr int RESIZE_SETTLE_MS = 150;
// How soon to look again while the terminal still holds output the device
// wrote earlier.
constexpr int BACKLOG_LOOK_MS = 20;

static struct {
    sig_atomic_t seen_count;  // resize_count when the burst was last seen to grow
    long long due_ms;         // when it has settled
} resize;

// Whether output written earlier still waits in the terminal's queue, where
// the kernel says (a serial line; a pseudo-terminal always says none).
static bool output_backed_up()
{
    int queued = 0;
    return ioctl(STDOUT_FILENO, TIOCOUTQ, &queued) == 0 && queued > 0;
}

int resize_due_ms()
{
    if (!resize_seen)
        return -1;
    long long now = monotonic_ms();
    if (resize_count != resize.seen_count) {
        resize.seen_count = resize_count;
        resize.due_ms = now + RESIZE_SETTLE_MS;
    }
    if (now < resize.due_ms)
        return static_cast<int>(resize.due_ms - now);
    return output_backed_up() ? BACKLOG_LOOK_MS : 0;
}

void handle_signals()
{
    drain_wake_pipe();
    note_parent_gone();
    if (ending_signal != 0)
        end_as_asked(ending_signal);
    while (stop_seen != 0 || continue_seen != 0) {
        if (stop_seen != 0) {
            // Suspend: hand the terminal back to the shell and stop with the
            // signal that asked, so that the shell reports it; on resuming
            // take the terminal again. From the background it is the shell's
            // already, given back at the stop before.
            int signal_number = stop_seen;
            stop_seen = 0;
            if (!in_background() && !tty.screen_handed_back) {
                leave_screen();
                if (tty.have_found_modes)
                    tcsetattr(STDIN_FILENO, TCSADRAIN, &tty.found_modes);
            }
            tty.screen_handed_back = true;
            continue_seen = 0;
            raise_default(signal_number);
            install(signal_number, on_stop, nullptr);
            // A stop that did not take while the shell holds the terminal:
            // the group is orphaned (its shell is gone) and nobody can bring
            // it back to the foreground. End as a hang-up, never spin.
            if (continue_seen == 0 && in_background())
                end_as_asked(SIGHUP);
            continue_seen = 1;
            if (ending_signal != 0)
                end_as_asked(ending_signal);
        }
        // Continued after any stop, whoever sent it: whoever had the
        // terminal meanwhile may have left its own modes and screen.
        // Continued in the background (bg), the terminal is the shell's:
        // stop again, as the kernel stops a program that would change its
        // modes there, until the shell brings the launcher back.
        continue_seen = 0;
        if (in_background()) {
            stop_seen = SIGTTOU;
            continue;
        }
        resize_seen = 0;
        retake_terminal();
    }
    if (resize_due_ms() == 0) {
        resize_seen = 0;
        read_size();
        lay_out();
        present(true);
    }
}

// ---------------------------------------------------------------- children

void device_child_started(int child)
{
    tty.child = child;
    install(SIGCHLD, on_child, nullptr);
}

bool device_wait_child()
{
    if (tty.wake_pipe[0] >= 0) {
        // The terminal is watched for nothing but its hang-up, which may
        // signal nobody here (the game's group has the foreground).
        struct pollfd sources[3] = {
            {tty.wake_pipe[0], POLLIN, 0}, {STDOUT_FILENO, 0, 0}, {parent_watch_descriptor(), POLLIN, 0}};
        if (poll(sources, 3, -1) > 0 && (sources[1].revents & (POLLHUP | POLLERR)) != 0 && ending_signal == 0)
            ending_signal = SIGHUP;
        drain_wake_pipe();
        note_parent_gone();
    } else if (tty.child > 0) {
        siginfo_t info;
        waitid(P_PID, static_cast<id_t>(tty.child), &info, WEXITED | WSTOPPED | WNOWAIT);
    }
    // The terminal is gone, or the job abandoned: nobody is left to play.
    // Any other ending signal the launcher gets during a game came from
    // outside (what is typed goes to the game's group): the job is to end,
    // the game with it.
    int signal_number = ending_signal;
    if (signal_number != 0) {
        end_child_group(signal_number == SIGHUP ? SIGHUP : SIGTERM);
        end_as_asked(signal_number);
    }
    bool continued = continue_seen != 0;
    continue_seen = 0;
    return continued;
}

}  // namespace varn
