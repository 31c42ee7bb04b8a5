// The terminal device's input: bytes from the terminal decoded into key
// words for the key queue, and the sleep until there are any.
#include "console/device.h"
#include "console/key_decode.h"
#include "console/key_queue.h"
#include "console/tty.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

// Reads whatever input is waiting, without blocking. Returns false when the
// terminal has gone away.
static bool read_waiting()
{
    if (tty.pending_length >= PENDING_SIZE)
        return true;
    struct pollfd input = {STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, 0) <= 0)
        return true;
    ssize_t got = read(STDIN_FILENO, tty.pending + tty.pending_length,
                       static_cast<size_t>(PENDING_SIZE - tty.pending_length));
    if (got > 0) {
        tty.pending_length += static_cast<int>(got);
        return true;
    }
    return got < 0 && (errno == EINTR || errno == EAGAIN);
}

// Decodes pending bytes into the key queue while there is room. Returns true
// when an incomplete sequence is left waiting for more bytes.
static bool decode_pending(bool complete)
{
    int start = 0;
    bool incomplete = false;
    while (start < tty.pending_length && key_queue_room() > 0) {
        int word = 0;
        int used = decode_key(tty.pending + start, tty.pending_length - start, complete, &word);
        if (used == 0) {
            incomplete = true;
            break;
        }
        key_queue_push(word);
        start += used;
    }
    std::memmove(tty.pending, tty.pending + start, static_cast<size_t>(tty.pending_length - start));
    tty.pending_length -= start;
    return incomplete;
}

bool wait_input(int timeout_ms)
{
    struct pollfd sources[2] = {{STDIN_FILENO, POLLIN, 0}, {tty.wake_pipe[0], POLLIN, 0}};
    int ready = poll(sources, tty.wake_pipe[0] >= 0 ? 2 : 1, timeout_ms);
    return ready > 0 && (sources[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

void device_fill(bool sleep)
{
    if (!tty.open)
        return;
    for (;;) {
        handle_signals();
        if (!read_waiting()) {
            // The terminal hung up: end as on SIGHUP.
            ending_signal = SIGHUP;
            continue;
        }
        if (decode_pending(false)) {
            // Part of an escape sequence: give the rest a moment to arrive,
            // unless the buffer is full and nothing more could be read.
            if (tty.pending_length >= PENDING_SIZE || !wait_input(tty.escape_delay_ms))
                decode_pending(true);
            continue;
        }
        if (key_queue.count > 0 || !sleep)
            return;
        wait_input(-1);
    }
}

