#include "launcher/run_program.h"

#include <varn/console/console.h>
#include <varn/console/cp437.h>
#include <varn/console/device.h>

#include <cstring>
#include <windows.h>

namespace varn {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "the wide calls take UTF-16");

// The longest path the wide calls take, in UTF-16 units with the NUL, and
// the longest command line CreateProcessW takes.
constexpr int PATH_CAPACITY = 32768;
constexpr int COMMAND_LINE_CAPACITY = 32767;

// The program start's text, held as char16_t and handed to the wide calls as
// their wchar_t. Static: too large for the stack, and the launcher starts
// one program at a time.
static char16_t wide_name[PATH_CAPACITY];
static char16_t found_path[PATH_CAPACITY];
static char16_t search_list[PATH_CAPACITY];
static char16_t argument[PATH_CAPACITY];
static char16_t command_line[COMMAND_LINE_CAPACITY];

static const wchar_t* wide(const char16_t* text)
{
    return reinterpret_cast<const wchar_t*>(text);
}

static int length_of(const char16_t* text)
{
    int length = 0;
    while (text[length] != 0)
        ++length;
    return length;
}

// ---------------------------------------------------------------- look-up

static bool is_regular_file(const char16_t* path)
{
    DWORD attributes = GetFileAttributesW(wide(path));
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Whether the folder of length units at folder (not NUL-terminated) holds
// file: writes folder, a backslash unless it ends with a separator, and file
// into path, when that fits in capacity units with the NUL.
static bool find_in_folder(const char16_t* folder, int length, const char16_t* file, char16_t* path,
                           int capacity)
{
    bool separator = folder[length - 1] != u'\\' && folder[length - 1] != u'/';
    int file_length = length_of(file);
    int at = length + (separator ? 1 : 0);
    if (at + file_length + 1 > capacity)
        return false;
    std::memcpy(path, folder, static_cast<size_t>(length) * sizeof *path);
    if (separator)
        path[length] = u'\\';
    std::memcpy(path + at, file, static_cast<size_t>(file_length + 1) * sizeof *path);
    return is_regular_file(path);
}

// find_program's search in UTF-16: the path of file into path, capacity
// units with the NUL.
static bool find_wide(const char16_t* file, char16_t* path, int capacity)
{
    if (find_in_folder(u".", 1, file, path, capacity))
        return true;
    // Unset and empty both leave the current directory alone; a list longer
    // than the system's limit cannot be one it set.
    DWORD got = GetEnvironmentVariableW(L"PATH", reinterpret_cast<wchar_t*>(search_list), PATH_CAPACITY);
    if (got == 0 || got >= PATH_CAPACITY)
        return false;
    for (const char16_t* entry = search_list;;) {
        const char16_t* end = entry;
        while (*end != 0 && *end != u';')
            ++end;
        int length = static_cast<int>(end - entry);
        if (length == 0 ? find_in_folder(u".", 1, file, path, capacity)
                        : find_in_folder(entry, length, file, path, capacity))
            return true;
        if (*end == 0)
            return false;
        entry = end + 1;
    }
}

int find_program(const char* name, char* path, int capacity)
{
    if (name == nullptr || path == nullptr || capacity <= 0 ||
        cp437_to_utf16(name, wide_name, PATH_CAPACITY) <= 0)
        return -1;
    // Each character of the code page is one UTF-16 unit, so the path fits
    // path exactly when it fits capacity units.
    int limit = capacity < PATH_CAPACITY ? capacity : PATH_CAPACITY;
    if (!find_wide(wide_name, found_path, limit))
        return -1;
    return utf16_to_cp437(found_path, path, capacity) < 0 ? -1 : 0;
}

// ------------------------------------------------------------ command line
//
// The child's C runtime splits its command line back into argv: blanks
// separate arguments, double quotes group them, and backslashes are literal
// except before a quote, where each pair gives one backslash and an odd one
// escapes the quote. argv[0] is read more simply (up to the next quote, no
// escapes), which a program's file name, never holding a quote nor ending in
// a backslash, reads the same.

// Appends count copies of unit at *length; false when the line would pass
// its limit, its NUL kept.
static bool put(char16_t unit, int count, int* length)
{
    if (*length + count >= COMMAND_LINE_CAPACITY)
        return false;
    for (int i = 0; i < count; ++i)
        command_line[(*length)++] = unit;
    return true;
}

static bool needs_quotes(const char16_t* text)
{
    if (*text == 0)
        return true;
    for (; *text != 0; ++text) {
        if (*text == u' ' || *text == u'\t' || *text == u'\n' || *text == u'\v' || *text == u'"')
            return true;
    }
    return false;
}

// Appends text as one argument, after a blank unless it is the first.
static bool append_argument(const char16_t* text, int* length)
{
    if (*length > 0 && !put(u' ', 1, length))
        return false;
    bool quoted = needs_quotes(text);
    if (quoted && !put(u'"', 1, length))
        return false;
    for (;;) {
        int backslashes = 0;
        for (; *text == u'\\'; ++text)
            ++backslashes;
        // Only inside quotes does a backslash before one, or before the
        // closing one, escape anything.
        if (*text == 0)
            return put(u'\\', quoted ? 2 * backslashes : backslashes, length) && (!quoted || put(u'"', 1, length));
        bool quote = *text == u'"';
        if (!put(u'\\', quote ? 2 * backslashes + 1 : backslashes, length) || !put(*text, 1, length))
            return false;
        ++text;
    }
}

// A game's C runtime gives it its arguments in the ANSI code page, with
// stand-ins for the characters that code page lacks, so that a file named
// with one would not open. Such a file's argument becomes its 8.3 short
// name, which the ANSI code page always has, where the file system keeps
// one; a screen on the toolkit reads it back as the long name
// (console_arguments).
static void name_for_ansi(char16_t* text)
{
    static char16_t short_name[PATH_CAPACITY];
    static char narrow[4 * PATH_CAPACITY];
    BOOL lacking = FALSE;
    if (WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide(text), -1, narrow, sizeof narrow, nullptr,
                            &lacking) != 0 &&
        !lacking)
        return;
    DWORD got = GetShortPathNameW(wide(text), reinterpret_cast<wchar_t*>(short_name), PATH_CAPACITY);
    if (got == 0 || got >= PATH_CAPACITY)
        return;
    std::memcpy(text, short_name, (got + 1) * sizeof *text);
}

// The command line of name and its arguments, each a code page 437 string,
// a null pointer ending them.
static bool build_command_line(const char* const given[3])
{
    int length = 0;
    for (int i = 0; i < 3 && given[i] != nullptr; ++i) {
        if (cp437_to_utf16(given[i], argument, PATH_CAPACITY) < 0)
            return false;
        if (i > 0)
            name_for_ansi(argument);
        if (!append_argument(argument, &length))
            return false;
    }
    command_line[length] = 0;
    return true;
}

// ------------------------------------------------------------------ start

static bool is_console_or_none(HANDLE handle)
{
    DWORD mode;
    return handle == nullptr || handle == INVALID_HANDLE_VALUE || GetConsoleMode(handle, &mode) != 0;
}

// The child's standard handles. A console child sharing the console gets
// the console's own without inheriting anything; only when one of the
// launcher's is redirected (a file, a pipe) are the three passed, as
// inheritable copies, closed again once the child has started. The child
// then inherits whatever else is inheritable too: the launcher holds no
// file open while a child runs.
struct StandardHandles {
    bool passed;
    HANDLE copies[3];
};

static void prepare_standard_handles(STARTUPINFOW* startup, StandardHandles* handles)
{
    const DWORD which[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    HANDLE own[3];
    handles->passed = false;
    for (int i = 0; i < 3; ++i) {
        own[i] = GetStdHandle(which[i]);
        handles->copies[i] = nullptr;
        handles->passed = handles->passed || !is_console_or_none(own[i]);
    }
    if (!handles->passed)
        return;
    HANDLE self = GetCurrentProcess();
    for (int i = 0; i < 3; ++i) {
        if (own[i] != nullptr && own[i] != INVALID_HANDLE_VALUE &&
            !DuplicateHandle(self, own[i], self, &handles->copies[i], 0, TRUE, DUPLICATE_SAME_ACCESS))
            handles->copies[i] = nullptr;
    }
    startup->dwFlags |= STARTF_USESTDHANDLES;
    startup->hStdInput = handles->copies[0];
    startup->hStdOutput = handles->copies[1];
    startup->hStdError = handles->copies[2];
}

static void close_standard_handles(const StandardHandles* handles)
{
    for (HANDLE copy : handles->copies) {
        if (copy != nullptr)
            CloseHandle(copy);
    }
}

int run_program(const char* name, const char* arg1, const char* arg2)
{
    if (name == nullptr || cp437_to_utf16(name, wide_name, PATH_CAPACITY) <= 0 ||
        !find_wide(wide_name, found_path, PATH_CAPACITY))
        return -1;
    const char* const given[3] = {name, arg1, arg2};
    if (!build_command_line(given))
        return -1;

    console_release();
    STARTUPINFOW startup;
    std::memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    StandardHandles handles;
    prepare_standard_handles(&startup, &handles);
    PROCESS_INFORMATION process;
    std::memset(&process, 0, sizeof process);
    // The program found, by its path, so that the system does not search
    // again; no shell, no default extension.
    BOOL started = CreateProcessW(wide(found_path), reinterpret_cast<wchar_t*>(command_line), nullptr, nullptr,
                                  handles.passed ? TRUE : FALSE, 0, nullptr, nullptr, &startup, &process);
    close_standard_handles(&handles);
    int result = -1;
    if (started) {
        CloseHandle(process.hThread);
        device_child_started(static_cast<int>(process.dwProcessId));
        DWORD state;
        while ((state = WaitForSingleObject(process.hProcess, 0)) == WAIT_TIMEOUT)
            device_wait_child();
        DWORD code;
        // A status with the top bit set (a crash, an exit with -1) would
        // read as negative: a failure to start.
        if (state == WAIT_OBJECT_0 && GetExitCodeProcess(process.hProcess, &code))
            result = static_cast<int>(code & 0x7FFFFFFFu);
        CloseHandle(process.hProcess);
    }
    console_reclaim();
    return result;
}

}  // namespace varn
