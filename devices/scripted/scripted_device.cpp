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

// This device is the one linked (varn/console/device.h).
extern "C" void varn_link_one_console_device_varn_tty_or_varn_scripted() {}
extern "C" void varn_scripted_device() {}

namespace varn {

ScriptedDevice scripted;

void script_reset()
{
    // The console closed, with a key an earlier test looked at and left and
    // its mouse reports not taken: the next test opens it afresh, with
    // set_video_mode or its first key.
    console_end();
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

void device_unread_key()
{
    // The key just returned is the one before the next.
    if (scripted.next > 0)
        --scripted.next;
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

// A key word as a script says it: its name among the controls' keys, a
// printable character quoted, a mouse word as what it reports, or its
// number.
static std::string key_name(int word)
{
    static const struct {
        int word;
        const char* name;
    } names[] = {
        {KW_ENTER, "KW_ENTER"}, {KW_ESC, "KW_ESC"}, {KW_BACKSPACE, "KW_BACKSPACE"}, {KW_TAB, "KW_TAB"},
        {13, "KEY_ENTER"}, {27, "KEY_ESC"}, {8, "KEY_BACKSPACE"}, {9, "KEY_TAB"},
        {KW_UP, "KEY_UP"}, {KW_DOWN, "KEY_DOWN"}, {KW_LEFT, "KEY_LEFT"}, {KW_RIGHT, "KEY_RIGHT"},
        {KW_HOME, "KEY_HOME"}, {KW_END, "KEY_END"}, {KW_PAGE_UP, "KEY_PAGE_UP"},
        {KW_PAGE_DOWN, "KEY_PAGE_DOWN"}, {KW_INSERT, "KEY_INSERT"}, {KW_DELETE, "KEY_DELETE"},
    };
    for (const auto& n : names) {
        if (n.word == word)
            return n.name;
    }
    char text[48];
    if ((word & SCRIPT_MOUSE) != 0) {
        static const char* const ACTIONS[] = {"press", "release", "wheel up", "wheel down"};
        int action = word >> 20 & 0xF;
        std::snprintf(text, sizeof text, "mouse %s of button %d at (%d, %d)", action < 4 ? ACTIONS[action] : "?",
                      word >> 16 & 0xF, word & 0xFF, word >> 8 & 0xFF);
        return text;
    }
    if (word > 0x20 && word < 0x7F)
        std::snprintf(text, sizeof text, "'%c'", word);
    else
        std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(word));
    return text;
}

ScriptRun script_run(bool waited)
{
    ScriptRun run{waited, 0, ""};
    std::string keys;
    for (int i = scripted.next; i < scripted.length; ++i) {
        if (scripted.script[i] == SCRIPT_WAIT)
            continue;
        ++run.unread;
        keys += (keys.empty() ? "" : ", ") + key_name(scripted.script[i]);
    }
    run.report = waited ? "the code waited for a key with the script used up"
                        : "the code returned without waiting for a key";
    run.report += run.unread == 0 ? ", no scripted key unread" : ", " + std::to_string(run.unread) +
                                                                    " scripted keys unread: " + keys;
    run.report += "; the screen:\n";
    for (int row = 0; row < SCREEN_ROWS; ++row) {
        std::string text = row_text(row);
        size_t end = text.find_last_not_of(' ');
        run.report += "|" + text.substr(0, end == std::string::npos ? 0 : end + 1) + "\n";
    }
    return run;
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
