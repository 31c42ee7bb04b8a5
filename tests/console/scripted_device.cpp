/*
 * Plays the console device for tests, feeding keys from a script and letting them read back what
 * was drawn. Scripted keys wait in the global scripted until device_fill() moves them into
 * key_queue, while device_present() copies ScreenBuffer into scripted.shown when the two differ.
 * The remaining device calls just record that they happened. script_reset() must run before keys
 * are scripted, because it empties the script as well.
 */
#include "tests/console/scripted_device.h"

#include "console/console.h"
#include "console/cp437.h"
#include "console/device.h"
#include "console/key_queue.h"
#include "window/window.h"

#include <cstdio>
#include <cstring>

ScriptedDevice scripted;

// Start values of the six windows, taken before any test changes them.
static const TextWindow start_windows[6] = {full_screen, file_window, menu_window,
                                            notice_window, title_window, entry_window};

void script_reset()
{
    std::memset(&scripted, 0, sizeof scripted);
    key_queue = KeyQueue{};
    // With scripted.shown zeroed too, device_present() returns false until a cell changes.
    std::memset(ScreenBuffer, 0, sizeof ScreenBuffer);
    full_screen = start_windows[0];
    file_window = start_windows[1];
    menu_window = start_windows[2];
    notice_window = start_windows[3];
    title_window = start_windows[4];
    entry_window = start_windows[5];
    // Leave the keyboard service's own count of empty polls at zero: a poll
    // that finds a key resets it.
    key_queue_push(KW_ENTER);
    poll_key();
    key_queue = KeyQueue{};
}

void script_key_array(const int* words, int count)
{
    // Words beyond the script's capacity are dropped silently.
    for (int i = 0; i < count && scripted.length < static_cast<int>(std::size(scripted.script)); ++i)
        scripted.script[scripted.length++] = words[i];
}

void script_keys(std::initializer_list<int> words)
{
    script_key_array(words.begin(), static_cast<int>(words.size()));
}

void device_open()
{
    scripted.open = true;
    ++scripted.opens;
}

void device_close()
{
    scripted.open = false;
    ++scripted.closes;
}

bool device_present()
{
    if (std::memcmp(scripted.shown, ScreenBuffer, sizeof scripted.shown) == 0)
        return false;
    std::memcpy(scripted.shown, ScreenBuffer, sizeof scripted.shown);
    ++scripted.presents;
    return true;
}

void device_fill(bool sleep)
{
    if (sleep) {
        ++scripted.waits;
        // A sleeping call passes one marker. With A, SCRIPT_WAIT, B the first call queues A, a
        // call without sleep then adds nothing, a sleeping one queues B, and the next sleeping one
        // throws, which gets the test out of an endless wait.
        if (scripted.next < scripted.length && scripted.script[scripted.next] == SCRIPT_WAIT)
            ++scripted.next;
        else if (scripted.next >= scripted.length)
            throw ScriptEnd{};
    }
    // Keys that find the queue full stay in the script for a later call.
    while (scripted.next < scripted.length && scripted.script[scripted.next] != SCRIPT_WAIT &&
           key_queue_room() > 0)
        key_queue_push(scripted.script[scripted.next++]);
}

void device_release()
{
    ++scripted.releases;
}

void device_reclaim()
{
    ++scripted.reclaims;
}

void device_stop_with_child()
{
    ++scripted.stops;
}

unsigned char char_at(int column, int row)
{
    return ScreenBuffer[(row * 80 + column) * 2];
}

unsigned char attr_at(int column, int row)
{
    return ScreenBuffer[(row * 80 + column) * 2 + 1];
}

std::string row_text(int row, int column, int width)
{
    std::string text;
    for (int c = column; c < column + width; ++c) {
        // Holds no terminator, so the length must go to append().
        char encoded[4];
        int used = utf8_encode(CP437_GLYPHS[char_at(c, row)], encoded);
        text.append(encoded, static_cast<size_t>(used));
    }
    return text;
}

std::string row_attrs(int row, int column, int width)
{
    std::string hex;
    for (int c = column; c < column + width; ++c) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", attr_at(c, row));
        hex += digits;
    }
    return hex;
}
