// The terminal device's input: one key at a time taken from the terminal and
// decoded into its key word, and the sleep until there is one.
//
// The terminal's input queue is the keyboard buffer. Bytes are read one at a
// time, and only as many as make the key asked for, so that what is typed
// beyond it stays in the terminal for a child program started next. The only
// byte ever read beyond a key is one that shows where the key ended (after a
// lone Esc, or a sequence broken off); it is the next key's first.
#include <varn/console/device.h>
#include <varn/console/key_decode.h>
#include <varn/console/tty.h>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

// What reading one byte gave.
enum class Read { byte, none, gone };

// Reads one byte onto the pending input, never blocking: on a terminal the
// program's modes make an empty read return at once; anything else is read
// only when poll says there is something.
static Read read_byte()
{
    if (tty.pending_length >= PENDING_SIZE)
        return Read::none;
    if (!tty.have_found_modes && !wait_input(0))
        return Read::none;
    ssize_t got = read(STDIN_FILENO, tty.pending + tty.pending_length, 1);
    if (got == 1) {
        ++tty.pending_length;
        return Read::byte;
    }
    return got == 0 || errno == EINTR || errno == EAGAIN ? Read::none : Read::gone;
}

// Removes the first used bytes of the pending input.
static void drop_pending(int used)
{
    std::memmove(tty.pending, tty.pending + used, static_cast<size_t>(tty.pending_length - used));
    tty.pending_length -= used;
}

static bool signal_recorded()
{
    return resize_seen || stop_seen || continue_seen || ending_signal;
}

bool wait_input(int timeout_ms)
{
    // Standard output is watched too, for nothing but its going away (a
    // hung-up terminal): the output drops the writes that then fail without a
    // word, so the wait is where the device learns of it, at no extra call.
    struct pollfd sources[3] = {{STDIN_FILENO, POLLIN, 0}, {STDOUT_FILENO, 0, 0}, {tty.wake_pipe[0], POLLIN, 0}};
    int ready = poll(sources, tty.wake_pipe[0] >= 0 ? 3 : 2, timeout_ms);
    if (ready > 0 && (sources[1].revents & (POLLHUP | POLLERR)) != 0 && ending_signal == 0)
        ending_signal = SIGHUP;
    if (ready > 0 && ((sources[2].revents & POLLIN) != 0 || ending_signal != 0))
        handle_signals();
    return ready > 0 && (sources[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

int device_key(bool wait)
{
    if (!tty.open)
        return 0;
    bool ready = false;     // poll has just said that input is waiting
    bool complete = false;  // no more bytes of the pending sequence came in time
    for (;;) {
        if (signal_recorded())
            handle_signals();
        if (tty.pending_length > 0) {
            int word = 0;
            int used = decode_key(tty.pending, tty.pending_length, complete || tty.pending_length >= PENDING_SIZE,
                                  &word);
            complete = false;
            if (used > 0) {
                drop_pending(used);
                // While the terminal is too small the screen cannot be seen:
                // keys are thrown away, so nothing acts unseen.
                if (word != 0 && !tty.too_small)
                    return word;
                continue;
            }
        } else if (wait && !ready) {
            // Nothing of a key yet: sleep until input or a signal comes.
            ready = wait_input(-1);
            continue;
        }
        Read got = read_byte();
        if (got == Read::byte) {
            ready = false;
            continue;
        }
        // Said to be ready, yet nothing to read: the terminal hung up. End as
        // on SIGHUP.
        if (got == Read::gone || ready) {
            ending_signal = SIGHUP;
            handle_signals();
        }
        if (tty.pending_length == 0)
            return 0;
        // Part of a sequence: give the rest a moment to arrive, else take
        // what came as it stands (a lone Esc is the Esc key).
        ready = wait_input(tty.escape_delay_ms);
        complete = !ready;
    }
}
