// A Windows program that runs another on its own console and says whether it
// got the console back as it gave it: the input and output modes, the
// cursor's shape and place, and its own screen buffer the active one. For
// the test of the launcher on a real Windows console (under Wine, in tmux).
//   console_witness <program> [argument]
// prints, once the program has ended, one line:
//   WITNESS status <exit code> modes same|changed buffer own|other
// and the values before and after when they differ.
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

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: console_witness <program> [argument]\n");
        return 2;
    }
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
    std::fflush(stdout);
    return 0;
}
