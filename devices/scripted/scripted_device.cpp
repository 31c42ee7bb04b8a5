#include <varn/testing/scripted_device.h>

#include <varn/console/console.h>
#include <varn/console/cp437.h>
#include <varn/console/device.h>

#include <cstdio>
#include <cstring>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#endif

namespace varn {

ScriptedDevice scripted;

void script_reset()
{
    std::memset(&scripted, 0, sizeof scripted);
    // A key an earlier test looked at and left is read away.
    if (poll_key() != 0)
        read_key();
    MouseEvent left;
    while (take_mouse_event(&left)) {
    }
    std::memset(&scripted, 0, sizeof scripted);
    std::memset(ScreenBuffer, 0, sizeof ScreenBuffer);
    cursor_position = {-1, -1};
    scripted.cursor = cursor_position;
}

void script_key_array(const int* words, int count)
{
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
    // The cursor is shown at every present, moved or not.
    scripted.cursor = cursor_position;
    if (std::memcmp(scripted.shown, ScreenBuffer, sizeof scripted.shown) == 0)
        return false;
    std::memcpy(scripted.shown, ScreenBuffer, sizeof scripted.shown);
    ++scripted.presents;
    return true;
}

void device_drop_partial_key()
{
    // A script holds whole keys only.
}

int device_key(bool wait)
{
    if (wait && (scripted.next == scripted.length || scripted.script[scripted.next] == SCRIPT_WAIT)) {
        // Nothing waiting: the program sleeps until the person's next key.
        ++scripted.waits;
        while (scripted.next < scripted.length && scripted.script[scripted.next] == SCRIPT_WAIT)
            ++scripted.next;
        if (scripted.next == scripted.length)
            throw ScriptEnd{};
    }
    if (scripted.next == scripted.length || scripted.script[scripted.next] == SCRIPT_WAIT)
        return 0;
    int word = scripted.script[scripted.next++];
    if ((word & SCRIPT_MOUSE) == 0)
        return word;
    scripted.mouse = {static_cast<MouseAction>(word >> 20 & 0xF), word >> 16 & 0xF, word & 0xFF, word >> 8 & 0xFF};
    return DEVICE_MOUSE;
}

bool device_mouse(MouseEvent* event)
{
    *event = scripted.mouse;
    return true;
}

bool device_mouse_present()
{
    return !scripted.no_mouse;
}

void device_show_mouse(bool shown)
{
    scripted.pointer_shown = shown;
}

void device_release()
{
    ++scripted.releases;
}

void device_reclaim()
{
    ++scripted.reclaims;
}

int device_stop_with_child()
{
    ++scripted.stops;
    return 0;
}

// The child the program start waits for; no signal of the test process is
// touched, so the wait is the kernel's own.
static int scripted_child;

void device_child_started(int child)
{
    scripted_child = child;
}

// Sleeps until the child has ended (or, on POSIX, stopped), leaving its
// status for the program start to collect.
bool device_wait_child()
{
#ifdef _WIN32
    // A child that cannot be opened is looked at again after a pause.
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(scripted_child));
    if (process == nullptr) {
        Sleep(10);
    } else {
        WaitForSingleObject(process, INFINITE);
        CloseHandle(process);
    }
#else
    siginfo_t info;
    waitid(P_PID, static_cast<id_t>(scripted_child), &info, WEXITED | WSTOPPED | WNOWAIT);
#endif
    return false;
}

unsigned char char_at(int column, int row)
{
    return ScreenBuffer[(row * 80 + column) * 2];
}

unsigned char attr_at(int column, int row)
{
    return ScreenBuffer[(row * 80 + column) * 2 + 1];
}

std::pair<int, int> cursor_cell()
{
    return {scripted.cursor.column, scripted.cursor.row};
}

std::string row_text(int row, int column, int width, const unsigned char* cells)
{
    std::string text;
    for (int c = column; c < column + width; ++c) {
        char encoded[4];
        int used = utf8_encode(CP437_GLYPHS[cells[(row * 80 + c) * 2]], encoded);
        text.append(encoded, static_cast<size_t>(used));
    }
    return text;
}

std::string row_attrs(int row, int column, int width, const unsigned char* cells)
{
    std::string hex;
    for (int c = column; c < column + width; ++c) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", cells[(row * 80 + c) * 2 + 1]);
        hex += digits;
    }
    return hex;
}

}  // namespace varn
