// A Windows program that runs another on its own console and says whether it
// got the console back as it gave it: the input and output modes, the
// cursor's shape and place, and its own screen buffer the active one. For
// the test of the launcher on a real Windows console (under Wine, in tmux).
//   console_witness [--queue EVENTS] <program> [argument]
// prints, once the program has ended, one line:
//   WITNESS status <exit code> modes same|changed buffer own|other
// and the values before and after when they differ. With --queue, EVENTS
// (comma-separated: "down" and "up" a wheel step, "click:C:R" a left press
// and release on cell C, R, "move:C:R" the pointer moved, "key:X" the key
// of character X pressed and let go) are written into the console's input
// before the program starts, as the console would queue them, and what is
// left in the input when it has ended is counted on one more line:
//   WITNESS left keys <key events> mouse <mouse events>
#include <windows.h>

#include <cstdio>
#include <cstring>

struct ConsoleState {
    DWORD input_mode;
    DWORD output_mode;
    CONSOLE_CURSOR_INFO cursor;
    COORD place;
};

static ConsoleState read_state(HANDLE input, HANDLE output)
{
    ConsoleState state{};
    GetConsoleMode(input, &state.input_mode);
    GetConsoleMode(output, &state.output_mode);
    GetConsoleCursorInfo(output, &state.cursor);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(output, &info))
        state.place = info.dwCursorPosition;
    return state;
}

static void print_state(const char* when, const ConsoleState& state)
{
    std::printf("WITNESS %s input %lx output %lx cursor %lu %s at %d,%d\n", when, state.input_mode,
                state.output_mode, state.cursor.dwSize, state.cursor.bVisible ? "shown" : "hidden", state.place.X,
                state.place.Y);
}

// An interrupt at the console reaches every program on it: the witness
// outlives it to say what the program left. (A handler, not the ignoring
// that SetConsoleCtrlHandler(nullptr, TRUE) sets: that one is inherited.)
static BOOL WINAPI outlive_interrupts(DWORD event)
{
    return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
}

static INPUT_RECORD mouse_record(int column, int row, DWORD buttons, DWORD flags)
{
    INPUT_RECORD record{};
    record.EventType = MOUSE_EVENT;
    record.Event.MouseEvent.dwMousePosition = {static_cast<SHORT>(column), static_cast<SHORT>(row)};
    record.Event.MouseEvent.dwButtonState = buttons;
    record.Event.MouseEvent.dwEventFlags = flags;
    return record;
}

static INPUT_RECORD key_record(char character, bool down)
{
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.wVirtualKeyCode = static_cast<WORD>(VkKeyScanA(character) & 0xFF);
    record.Event.KeyEvent.wVirtualScanCode = static_cast<WORD>(MapVirtualKeyA(record.Event.KeyEvent.wVirtualKeyCode, 0));
    record.Event.KeyEvent.uChar.UnicodeChar = static_cast<WCHAR>(character);
    return record;
}

// Writes the events listed into the console's input; false for a list it
// cannot read.
static bool queue_events(HANDLE input, const char* listed)
{
    INPUT_RECORD records[64];
    DWORD count = 0;
    char copy[512];
    std::snprintf(copy, sizeof copy, "%s", listed);
    for (char* token = std::strtok(copy, ","); token != nullptr && count + 2 <= 64; token = std::strtok(nullptr, ",")) {
        int column = 0, row = 0;
        char character = 0;
        // The wheel's turn is the high word of the button state, away from
        // the player above 0.
        if (std::strcmp(token, "down") == 0) {
            records[count++] = mouse_record(40, 12, static_cast<DWORD>(-WHEEL_DELTA) << 16, MOUSE_WHEELED);
        } else if (std::strcmp(token, "up") == 0) {
            records[count++] = mouse_record(40, 12, static_cast<DWORD>(WHEEL_DELTA) << 16, MOUSE_WHEELED);
        } else if (std::sscanf(token, "click:%d:%d", &column, &row) == 2) {
            records[count++] = mouse_record(column, row, FROM_LEFT_1ST_BUTTON_PRESSED, 0);
            records[count++] = mouse_record(column, row, 0, 0);
        } else if (std::sscanf(token, "move:%d:%d", &column, &row) == 2) {
            records[count++] = mouse_record(column, row, 0, MOUSE_MOVED);
        } else if (std::sscanf(token, "key:%c", &character) == 1) {
            records[count++] = key_record(character, true);
            records[count++] = key_record(character, false);
        } else {
            return false;
        }
    }
    DWORD written = 0;
    return WriteConsoleInputW(input, records, count, &written) && written == count;
}

// Counts the key and the mouse events left in the console's input, taking
// them out.
static void print_left(HANDLE input)
{
    int keys = 0;
    int mice = 0;
    DWORD waiting = 0;
    while (GetNumberOfConsoleInputEvents(input, &waiting) && waiting > 0) {
        INPUT_RECORD record;
        DWORD got = 0;
        if (!ReadConsoleInputW(input, &record, 1, &got) || got == 0)
            break;
        keys += record.EventType == KEY_EVENT;
        mice += record.EventType == MOUSE_EVENT;
    }
    std::printf("WITNESS left keys %d mouse %d\n", keys, mice);
}

int main(int argc, char** argv)
{
    const char* queued = nullptr;
    if (argc > 2 && std::strcmp(argv[1], "--queue") == 0) {
        queued = argv[2];
        argv += 2;
        argc -= 2;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: console_witness [--queue EVENTS] <program> [argument]\n");
        return 2;
    }
    SetConsoleCtrlHandler(outlive_interrupts, TRUE);
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);

    // A mark in the witness's own buffer, read back afterwards through the
    // active buffer: there only when the witness's buffer is active again.
    static const char MARK[] = "WITNESS-MARK";
    const DWORD mark_length = sizeof MARK - 1;
    std::printf("%s\n", MARK);
    std::fflush(stdout);
    CONSOLE_SCREEN_BUFFER_INFO info;
    GetConsoleScreenBufferInfo(output, &info);
    COORD mark_place = {0, static_cast<SHORT>(info.dwCursorPosition.Y - 1)};

    ConsoleState before = read_state(input, output);
    if (queued != nullptr && !queue_events(input, queued)) {
        std::printf("WITNESS cannot queue %s\n", queued);
        return 2;
    }

    char command[1024];
    std::snprintf(command, sizeof command, "\"%s\"%s%s", argv[1], argc > 2 ? " " : "", argc > 2 ? argv[2] : "");
    STARTUPINFOA start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &process)) {
        std::printf("WITNESS cannot start %s: error %lu\n", argv[1], GetLastError());
        return 2;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    ConsoleState after = read_state(input, output);
    bool same = before.input_mode == after.input_mode && before.output_mode == after.output_mode &&
                before.cursor.dwSize == after.cursor.dwSize && before.cursor.bVisible == after.cursor.bVisible &&
                before.place.X == after.place.X && before.place.Y == after.place.Y;

    HANDLE active = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    char seen[sizeof MARK] = {};
    DWORD read = 0;
    ReadConsoleOutputCharacterA(active, seen, mark_length, mark_place, &read);
    bool own = read == mark_length && std::memcmp(seen, MARK, mark_length) == 0;

    if (!same) {
        print_state("before", before);
        print_state("after", after);
    }
    std::printf("WITNESS status %lu modes %s buffer %s\n", status, same ? "same" : "changed", own ? "own" : "other");
    if (queued != nullptr)
        print_left(input);
    std::fflush(stdout);
    return 0;
}
