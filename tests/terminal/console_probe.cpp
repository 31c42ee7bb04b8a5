// A Windows program for the tests of the launcher on Wine's console, two in
// one:
//   console_probe [argument...]
//     a game not built on the toolkit: prints a line of each argument as its
//     C runtime gave it (the ANSI code page) and whether a file of that name
//     opens, then ends; the console's cursor stays after its lines.
//   console_probe keys <launcher>
//     starts the launcher on this console and plays it keys as the console
//     records them (WriteConsoleInputW), reading its screen between: Down
//     and Enter to the picker, Enter to a missing game's notice, then a dead
//     key's press and a lone Shift, which must leave the notice up, then x
//     and QUIT. Prints, once the launcher has ended:
//       PROBE notice kept|closed status <exit code>
//   console_probe resize <launcher> <file>
//     starts the launcher, writes to file where its menu stands and the
//     screen buffer's size ("before <column> <row> <columns>x<rows>"), waits
//     (a minute at most) for the console's window to be resized from
//     outside and the menu to move, writes the same again ("after ..."),
//     then plays QUIT and writes "status <exit code>".
#include <windows.h>

#include <cstdio>
#include <cstring>

static int print_lines(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        std::FILE* file = std::fopen(argv[i], "rb");
        std::printf("GAME ARGUMENT %s %s\n", argv[i], file != nullptr ? "OPENS" : "DOES NOT OPEN");
        if (file != nullptr)
            std::fclose(file);
    }
    std::printf("GAME ENDS\n");
    return 0;
}

// Where the active screen buffer shows text: false when nowhere.
struct Place {
    int column, row, columns, rows;
};

static bool find_text(const char* text, Place* place)
{
    HANDLE active = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO info;
    static char cells[300 * 120 + 1];
    bool found = false;
    if (GetConsoleScreenBufferInfo(active, &info)) {
        DWORD count = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
        if (count > sizeof cells - 1)
            count = sizeof cells - 1;
        DWORD read = 0;
        ReadConsoleOutputCharacterA(active, cells, count, COORD{0, 0}, &read);
        cells[read] = 0;
        const char* at = std::strstr(cells, text);
        found = at != nullptr && info.dwSize.X > 0;
        if (found) {
            int offset = static_cast<int>(at - cells);
            *place = {offset % info.dwSize.X, offset / info.dwSize.X, info.dwSize.X, info.dwSize.Y};
        }
    }
    CloseHandle(active);
    return found;
}

// Whether the active screen buffer shows text anywhere.
static bool shows(const char* text)
{
    Place place;
    return find_text(text, &place);
}

// Waits until the screen shows text, a minute at most (Wine's first start
// in a prefix is slow).
static bool wait_for(const char* text)
{
    for (int i = 0; i < 600; ++i) {
        if (shows(text))
            return true;
        Sleep(100);
    }
    return false;
}

// Puts a key's press and release at the tail of the console's input.
static void play(WORD virtual_key, WORD scan, wchar_t unit, DWORD state = 0)
{
    INPUT_RECORD records[2] = {};
    for (int i = 0; i < 2; ++i) {
        records[i].EventType = KEY_EVENT;
        KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
        key.bKeyDown = i == 0;
        key.wRepeatCount = 1;
        key.wVirtualKeyCode = virtual_key;
        key.wVirtualScanCode = scan;
        key.uChar.UnicodeChar = unit;
        key.dwControlKeyState = state;
    }
    DWORD written;
    WriteConsoleInputW(GetStdHandle(STD_INPUT_HANDLE), records, 2, &written);
}

static void down() { play(VK_DOWN, 0x50, 0, ENHANCED_KEY); }
static void enter() { play(VK_RETURN, 0x1C, L'\r'); }

static int play_keys(const char* launcher)
{
    char command[MAX_PATH + 2];
    std::snprintf(command, sizeof command, "\"%s\"", launcher);
    STARTUPINFOA start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &process)) {
        std::printf("PROBE cannot start %s\n", launcher);
        return 2;
    }
    bool kept = false;
    if (wait_for("BEGIN NEW GAME")) {
        down();
        enter();
        if (wait_for("SELECT SCENARIO")) {
            enter();
            if (wait_for("UNABLE TO FIND")) {
                // A dead key (the US layout's apostrophe) as a console gives
                // its press: no character yet. Then Shift alone.
                play(VK_OEM_7, 0x28, 0);
                play(VK_SHIFT, 0x2A, 0, SHIFT_PRESSED);
                DWORD waiting = 1;
                for (int i = 0; i < 100 && waiting > 0; ++i) {
                    Sleep(50);
                    GetNumberOfConsoleInputEvents(GetStdHandle(STD_INPUT_HANDLE), &waiting);
                }
                // The last event taken, the launcher has acted on it.
                Sleep(500);
                kept = waiting == 0 && shows("UNABLE TO FIND");
                play('X', 0x2D, L'x');
                wait_for("BEGIN NEW GAME");
            }
        }
    }
    for (int i = 0; i < 4; ++i)
        down();
    enter();
    WaitForSingleObject(process.hProcess, 20000);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    std::printf("PROBE notice %s status %lu\n", kept ? "kept" : "closed", status);
    std::fflush(stdout);
    return 0;
}

static int watch_resize(const char* launcher, const char* file_name)
{
    std::FILE* file = std::fopen(file_name, "w");
    if (file == nullptr)
        return 2;
    char command[MAX_PATH + 2];
    std::snprintf(command, sizeof command, "\"%s\"", launcher);
    STARTUPINFOA start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &process))
        return 2;
    Place before{}, after{};
    if (wait_for("BEGIN NEW GAME") && find_text("BEGIN NEW GAME", &before)) {
        std::fprintf(file, "before %d %d %dx%d\n", before.column, before.row, before.columns, before.rows);
        std::fflush(file);
        for (int i = 0; i < 600; ++i) {
            Sleep(100);
            if (find_text("BEGIN NEW GAME", &after) && (after.column != before.column || after.row != before.row)) {
                std::fprintf(file, "after %d %d %dx%d\n", after.column, after.row, after.columns, after.rows);
                break;
            }
        }
    }
    for (int i = 0; i < 4; ++i)
        down();
    enter();
    WaitForSingleObject(process.hProcess, 20000);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    std::fprintf(file, "status %lu\n", status);
    std::fclose(file);
    return 0;
}

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "resize") == 0)
        return watch_resize(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "keys") == 0)
        return play_keys(argv[2]);
    return print_lines(argc, argv);
}
