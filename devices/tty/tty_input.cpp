// The terminal device's input: one key at a time taken from the terminal and
// decoded into its key word, and the sleep until there is one.
//
// The terminal's input queue is the keyboard buffer. Bytes are read one at a
// time, and only as many as make the key asked for, so that what is typed
// beyond it stays in the terminal for a child program started next. The only
// byte ever read beyond a key is one that shows where the key ended (after a
// lone Esc, or a sequence broken off); it is the next key's first, and is
// put back at the head of the terminal's input when the terminal passes to
// another program.
#include <varn/console/device.h>
#include <varn/console/key_decode.h>
#include "devices/tty/tty.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace varn {

// The most a terminal's input queue holds (Linux's line discipline keeps
// 4,096 bytes).
constexpr int QUEUE_SIZE = 4096;

// The input path's own state.
static struct {
    bool deciding;        // the pending bytes start a longer sequence and wait for its rest
    long long decide_at;  // when they are taken as they stand, on the monotonic clock in ms
    unsigned char given_back[PENDING_SIZE + QUEUE_SIZE];  // pending bytes and the queue behind them
    unsigned char last_key[PENDING_SIZE];  // the bytes of the key last returned
    int last_key_length;
} input;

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
        input.deciding = false;
        return Read::byte;
    }
    return got == 0 || errno == EINTR || errno == EAGAIN ? Read::none : Read::gone;
}

// Removes the first used bytes of the pending input.
static void drop_pending(int used)
{
    std::memmove(tty.pending, tty.pending + used, static_cast<size_t>(tty.pending_length - used));
    tty.pending_length -= used;
    input.deciding = false;
}

// How long the rest of a mouse report has to come once its start has.
constexpr int REPORT_DELAY_MS = 1000;

// Whether the length bytes start a mouse report, in either form.
static bool report_started(const unsigned char* bytes, int length)
{
    return length >= 3 && bytes[0] == 0x1B && bytes[1] == '[' && (bytes[2] == '<' || bytes[2] == 'M');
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
    // A resize waiting for its burst to end wakes the loop when it is due.
    int due = resize_due_ms();
    if (due >= 0 && (timeout_ms < 0 || due < timeout_ms))
        timeout_ms = due;
    // A negative descriptor (no wake pipe, no parent watch) is not polled.
    struct pollfd sources[4] = {{STDIN_FILENO, POLLIN, 0},
                                {STDOUT_FILENO, 0, 0},
                                {tty.wake_pipe[0], POLLIN, 0},
                                {parent_watch_descriptor(), POLLIN, 0}};
    int ready = poll(sources, 4, timeout_ms);
    if (ready > 0 && (sources[1].revents & (POLLHUP | POLLERR)) != 0 && ending_signal == 0)
        ending_signal = SIGHUP;
    if (ready > 0 && ((sources[2].revents & POLLIN) != 0 || (sources[3].revents & POLLIN) != 0 ||
                      ending_signal != 0))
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
                bool report = word == 0 && mouse_report(tty.pending, used);
                std::memcpy(input.last_key, tty.pending, static_cast<size_t>(used));
                input.last_key_length = used;
                drop_pending(used);
                if (report)
                    return DEVICE_MOUSE;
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
        // Part of a sequence: the rest has the escape delay to arrive, from
        // when no more came; then what came is taken as it stands (a lone
        // Esc is the Esc key). A poll never waits for that: it finds no key,
        // and the poll after the delay decides. The start of a mouse report
        // waits longer: no key starts as one does, and a report cut in two
        // would leave its tail to be read as keys.
        long long now = monotonic_ms();
        if (!input.deciding) {
            input.deciding = true;
            bool report = report_started(tty.pending, tty.pending_length) && tty.escape_delay_ms < REPORT_DELAY_MS;
            input.decide_at = now + (report ? REPORT_DELAY_MS : tty.escape_delay_ms);
        }
        if (now >= input.decide_at) {
            complete = true;
            continue;
        }
        if (!wait)
            return 0;
        ready = wait_input(static_cast<int>(input.decide_at - now));
    }
}

void device_unread_key()
{
    int length = input.last_key_length;
    if (length == 0 || tty.pending_length + length > PENDING_SIZE)
        return;
    std::memmove(tty.pending + length, tty.pending, static_cast<size_t>(tty.pending_length));
    std::memcpy(tty.pending, input.last_key, static_cast<size_t>(length));
    tty.pending_length += length;
    input.last_key_length = 0;
    input.deciding = false;
}

void device_drop_partial_key()
{
    // Whole keys are taken before a poll reports none, so what is pending
    // then is the start of one sequence alone.
    tty.pending_length = 0;
    input.deciding = false;
}

// Whether the kernel lets the program put bytes into its terminal's input.
// Asked with no byte: a call the kernel permits fails only on reading the
// byte (EFAULT), one it refuses fails before (Linux: EIO with
// dev.tty.legacy_tiocsti off and no privilege, EPERM for a terminal not the
// caller's own); nothing enters the input either way.
static bool may_give_back()
{
    return ioctl(STDIN_FILENO, TIOCSTI, nullptr) != 0 && errno == EFAULT;
}

// How long the terminal has to answer the round trip's query.
constexpr int ROUND_TRIP_MS = 1000;

// Whether the length bytes hold the terminal's answer to the primary
// device attributes query.
static bool holds_answer(const unsigned char* bytes, int length)
{
    for (int i = 0; i < length; ++i)
        if (device_attributes_length(bytes + i, length - i) > 0)
            return true;
    return false;
}

// Takes the mouse reports and the round trip's answer out of the length
// bytes, keeping every other byte in order; returns the new length.
static int drop_reports(unsigned char* bytes, int length)
{
    MouseEvent event;
    int kept = 0;
    for (int i = 0; i < length;) {
        int answer = device_attributes_length(bytes + i, length - i);
        if (answer > 0) {
            i += answer;
            continue;
        }
        int word = 0;
        int used = bytes[i] == 0x1B ? decode_key(bytes + i, length - i, false, &word) : 1;
        if (used == 0)
            used = length - i;  // cut off: kept as it stands
        if (word != 0 || !decode_mouse(bytes + i, used, &event)) {
            std::memmove(bytes + kept, bytes + i, static_cast<size_t>(used));
            kept += used;
        }
        i += used;
    }
    return kept;
}

void give_back_input()
{
    // What came after the pending bytes is read from the queue first, so
    // that all of it goes back in the order typed. Only the program's own
    // modes are in force here (no echo, no line editing, no signal bytes
    // among what was read): the bytes go back as they came.
    //
    // Mouse reporting just turned off: a query the terminal answers after
    // every report it sent before, and what came until the answer is read
    // too, so that the mouse reports among it, and the answer, are taken out
    // (never a key). Where the bytes cannot go back no round trip is made:
    // nothing typed ahead is dropped to remove a report.
    int length = tty.pending_length;
    tty.pending_length = 0;
    input.deciding = false;
    bool round_trip = take_round_trip();
    if (!tty.have_found_modes || !may_give_back() || (length == 0 && !round_trip))
        return;
    if (round_trip) {
        static const char QUERY[] = "\033[c";
        put_bytes(QUERY, sizeof QUERY - 1);
        flush_output();
    }
    std::memcpy(input.given_back, tty.pending, static_cast<size_t>(length));
    long long give_up = monotonic_ms() + ROUND_TRIP_MS;
    for (;;) {
        size_t room = sizeof input.given_back - static_cast<size_t>(length);
        ssize_t got = room == 0 ? 0 : read(STDIN_FILENO, input.given_back + length, room);
        if (got > 0) {
            length += static_cast<int>(got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 || !round_trip || room == 0 || holds_answer(input.given_back, length))
            break;
        long long now = monotonic_ms();
        if (now >= give_up)
            break;
        // A terminal gone answers nothing: no waiting for it.
        struct pollfd source = {STDIN_FILENO, POLLIN, 0};
        if (poll(&source, 1, static_cast<int>(give_up - now)) > 0 && (source.revents & POLLIN) == 0)
            break;
    }
    if (round_trip)
        length = drop_reports(input.given_back, length);
    for (int i = 0; i < length; ++i)
        if (ioctl(STDIN_FILENO, TIOCSTI, &input.given_back[i]) != 0)
            break;
}

}  // namespace varn
