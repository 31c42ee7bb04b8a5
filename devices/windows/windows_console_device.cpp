// The Windows console device: shows ScreenBuffer in a console screen buffer
// of the program's own and takes keys from the console's input queue.
//
// The device's files (windows_console_*.cpp, sharing
// devices/windows/windows_console.h) are the only code of the system that includes
// <windows.h>. This one takes the console (modes, our own screen buffer
// made active, the event handler), hands it to a child and takes it back,
// gives it back as it was found, and ends the program when Ctrl-C or
// Ctrl-Break is pressed or the console goes away;
// windows_console_screen.cpp presents the changed cells and
// windows_console_input.cpp takes the keys.
#include <varn/console/device.h>
#include "devices/windows/windows_console.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// This device is the one linked (varn/console/device.h).
extern "C" void varn_link_one_console_device_varn_tty_or_varn_scripted() {}
extern "C" void varn_windows_console_device() {}

namespace varn {

WindowsConsole con;
std::atomic<int> ending_status;
std::atomic<bool> child_running;
HANDLE wake_event;
// Set once the console has been given back on the way out: the event
// handler of a closing console waits for it, the process being ended when
// the handler returns.
static HANDLE given_back_event;
// The thread that opened the device, the only one that touches its record
// beyond what the event handler may give back.
static DWORD main_thread;

// Interrupts that are a child's but not yet seen here. The console sends
// Ctrl-C to every process on it at once, each on a thread of its own, and
// under load ours may run only after the child it ended has gone and the
// console is ours again: a child that ended as an interrupt ends leaves
// one to come, unless it came while the child ran.
static std::atomic<int> child_interrupts;

// How long a closing console's handler waits for the main thread to give
// the console back (the system itself allows a few seconds more).
constexpr DWORD CLOSE_GRACE_MS = 3000;

// Keys one at a time, not echoed; Ctrl-C and Ctrl-Break to the event
// handler; the window's resizes and the mouse reported; no selection with
// the mouse (quick-edit), which would hold the program's output while it
// lasts.
static DWORD own_input_mode(DWORD found)
{
    DWORD mode = found & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_QUICK_EDIT_MODE |
                                             ENABLE_VIRTUAL_TERMINAL_INPUT);
    return mode | ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT | ENABLE_MOUSE_INPUT | ENABLE_EXTENDED_FLAGS;
}

// Ends the program before the console is taken, when it cannot run: one
// line on standard error that names the program and the reason, nothing on
// standard output, exit status 1.
[[noreturn]] static void refuse(const char* reason)
{
    std::fprintf(stderr, "%s: %s\n", program_name(), reason);
    std::exit(1);
}

// The console's events, on a thread the system starts for each. Ctrl-C and
// Ctrl-Break end the program, except while a child holds the console (the
// child, sharing it, has its own); the window closed, or the session's end,
// ends it always, a child too. The main thread does the ending, asleep in
// device_key or device_wait_child or at its next look for a key; a closing
// console waits for it a while, since the process ends when this returns.
// This thread reads none of the device's record but what end_as_asked gives
// back from it.
static BOOL WINAPI on_console_event(DWORD event)
{
    bool interrupt = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
    if (interrupt && child_running) {
        --child_interrupts;
        return TRUE;
    }
    if (interrupt) {
        int owed = child_interrupts;
        while (owed > 0 && !child_interrupts.compare_exchange_weak(owed, owed - 1)) {
        }
        if (owed > 0)
            return TRUE;
    }
    int status = interrupt ? STATUS_INTERRUPTED : STATUS_HUNG_UP;
    int none = 0;
    bool first = ending_status.compare_exchange_strong(none, status);
    // A second Ctrl-C while the first still waits: the main thread is not
    // getting to it (stuck in a long piece of work); end from here.
    if (interrupt && !first)
        end_as_asked(ending_status);
    SetEvent(wake_event);
    // A main thread that does not get to it in time is not waited for.
    if (!interrupt && WaitForSingleObject(given_back_event, CLOSE_GRACE_MS) == WAIT_TIMEOUT)
        end_as_asked(status);
    return TRUE;
}

// Ends the program unless it can run here: standard input and output both
// the console.
static void check_console()
{
    DWORD mode;
    con.input = GetStdHandle(STD_INPUT_HANDLE);
    if (con.input == INVALID_HANDLE_VALUE || con.input == nullptr || !GetConsoleMode(con.input, &mode))
        refuse("standard input is not a console");
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (output == INVALID_HANDLE_VALUE || output == nullptr || !GetConsoleMode(output, &mode))
        refuse("standard output is not a console");
    // The buffer the console shows, whichever standard output names.
    con.found_buffer = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
    con.found_buffer_opened = con.found_buffer != INVALID_HANDLE_VALUE;
    if (!con.found_buffer_opened)
        con.found_buffer = output;
}

// Takes the console for the program's own screen: our modes, our buffer as
// large as the window the console shows now and active, laid out and to be
// painted whole.
static void take_console()
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(con.found_buffer, &info))
        fit_buffer(con.own_buffer, info.srWindow.Right - info.srWindow.Left + 1,
                   info.srWindow.Bottom - info.srWindow.Top + 1);
    SetConsoleMode(con.input, con.own_input_mode);
    SetConsoleActiveScreenBuffer(con.own_buffer);
    lay_out();
    con.shown_valid = false;
    con.notice_shown = false;
    con.cursor_known = false;
}

// Reads the found buffer's cursor, to be given back with it.
static void read_found_cursor()
{
    CONSOLE_CURSOR_INFO cursor;
    if (GetConsoleCursorInfo(con.found_buffer, &cursor))
        con.found_cursor_shape = cursor.dwSize | (cursor.bVisible ? 1u << 31 : 0u);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(con.found_buffer, &info))
        con.found_cursor_place = static_cast<DWORD>(static_cast<WORD>(info.dwCursorPosition.X)) |
                                 static_cast<DWORD>(static_cast<WORD>(info.dwCursorPosition.Y)) << 16;
}

// Gives the console back as it was found: its modes, its buffer active, that
// buffer's cursor. Reads only what stays as device_open set it, and the
// cursor's atomics, so that either thread may call it.
static void give_back_found()
{
    SetConsoleActiveScreenBuffer(con.found_buffer);
    // The extended flags with it, without which the console keeps
    // quick-edit as the program set it, off.
    SetConsoleMode(con.input, con.found_input_mode | ENABLE_EXTENDED_FLAGS);
    SetConsoleMode(con.found_buffer, con.found_output_mode);
    DWORD shape = con.found_cursor_shape;
    CONSOLE_CURSOR_INFO cursor = {shape & 0x7FFFFFFFu, (shape >> 31) != 0};
    SetConsoleCursorInfo(con.found_buffer, &cursor);
    DWORD place = con.found_cursor_place;
    COORD at = {static_cast<SHORT>(place & 0xFFFF), static_cast<SHORT>(place >> 16)};
    SetConsoleCursorPosition(con.found_buffer, at);
}

// The same from the main thread, a key's repeats not taken put back in the
// queue first.
static void give_back_console()
{
    give_back_input();
    give_back_found();
}

void device_open()
{
    if (con.open)
        return;
    check_console();
    GetConsoleMode(con.input, &con.found_input_mode);
    GetConsoleMode(con.found_buffer, &con.found_output_mode);
    read_found_cursor();
    CONSOLE_SCREEN_BUFFER_INFO info;
    con.found_attributes = 0x07;
    if (GetConsoleScreenBufferInfo(con.found_buffer, &info))
        con.found_attributes = info.wAttributes;
    con.own_input_mode = own_input_mode(con.found_input_mode);
    con.own_buffer = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                               nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (con.own_buffer == INVALID_HANDLE_VALUE) {
        if (con.found_buffer_opened)
            CloseHandle(con.found_buffer);
        refuse("the console cannot make a screen buffer");
    }
    // Made once: the event handler may still wait on them after a close.
    if (wake_event == nullptr)
        wake_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (given_back_event == nullptr)
        given_back_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ResetEvent(given_back_event);
    main_thread = GetCurrentThreadId();
    ending_status = 0;
    child_running = false;
    con.repeats_left = 0;
    con.window_rows = con.window_columns = 0;
    // Ctrl-C ignored by a parent's choice, inherited, would never reach the
    // handler: processed again, for the program and the children it starts.
    SetConsoleCtrlHandler(nullptr, FALSE);
    SetConsoleCtrlHandler(on_console_event, TRUE);
    con.open = true;
    take_console();
}

void device_close()
{
    // The event handler's end may have given the console back already.
    if (!con.open.exchange(false))
        return;
    give_back_console();
    CloseHandle(con.own_buffer);
    con.own_buffer = nullptr;
    if (con.found_buffer_opened)
        CloseHandle(con.found_buffer);
    con.found_buffer_opened = false;
    if (con.child != nullptr)
        CloseHandle(con.child);
    con.child = nullptr;
    child_running = false;
    SetConsoleCtrlHandler(on_console_event, FALSE);
    SetEvent(given_back_event);
}

[[noreturn]] void end_as_asked(int status)
{
    // One thread ends the program: the main one, or the event handler's for
    // a main thread that does not get to it. The other waits for its end.
    static std::atomic<bool> ending;
    if (ending.exchange(true)) {
        for (;;)
            Sleep(INFINITE);
    }
    if (GetCurrentThreadId() == main_thread) {
        device_close();
    } else if (con.open.exchange(false)) {
        // The main thread is elsewhere in the device: only what it never
        // changes while it runs, and the cursor's atomics, are read here.
        give_back_found();
    } else {
        // The main thread is giving the console back: its end is waited for.
        WaitForSingleObject(given_back_event, CLOSE_GRACE_MS);
    }
    SetEvent(given_back_event);
    std::_Exit(status);
}

void act_on_ending()
{
    int status = ending_status;
    if (status != 0)
        end_as_asked(status);
}

// ---------------------------------------------------------------- children

void device_release()
{
    if (!con.open)
        return;
    // A way out recorded before the child starts cancels the start.
    act_on_ending();
    give_back_console();
    child_interrupts = 0;
    child_running = true;
}

void device_reclaim()
{
    if (!con.open)
        return;
    if (con.child != nullptr) {
        // Ended as our games and the system's default end on an interrupt.
        DWORD code;
        if (GetExitCodeProcess(con.child, &code) &&
            (code == static_cast<DWORD>(STATUS_INTERRUPTED) || code == STATUS_CONTROL_C_EXIT))
            ++child_interrupts;
        CloseHandle(con.child);
    }
    con.child = nullptr;
    child_running = false;
    act_on_ending();
    // Where the child left the cursor is where the next one, or the shell,
    // goes on writing.
    read_found_cursor();
    take_console();
    present(true);
}

int device_stop_with_child()
{
    // No job control on the console: nothing stops.
    return 0;
}

void device_child_started(int child)
{
    if (con.child != nullptr)
        CloseHandle(con.child);
    con.child = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                            static_cast<DWORD>(child));
}

// How long a wait for a child that could not be opened lasts before its
// caller looks at it again.
constexpr DWORD UNWATCHED_CHILD_MS = 50;

bool device_wait_child()
{
    HANDLE sources[2] = {wake_event, con.child};
    if (con.child != nullptr)
        WaitForMultipleObjects(2, sources, FALSE, INFINITE);
    else
        WaitForSingleObject(wake_event, UNWATCHED_CHILD_MS);
    // The console is closing: the child ends with the program.
    if (ending_status != 0 && con.child != nullptr)
        TerminateProcess(con.child, static_cast<UINT>(STATUS_HUNG_UP));
    act_on_ending();
    return false;
}

}  // namespace varn
