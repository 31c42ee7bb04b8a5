// A stand-in child for the program start tests on Windows: writes what it
// was given to the file named by CHILD_REPORT, in UTF-8, one item a line:
//   arg <text>        each argv entry as the C runtime split the command
//                     line, argv[0] first
//   toolkit <text>    each entry as the toolkit's console_arguments gives
//                     it (code page 437, written here as UTF-8)
//   self <path>       the program file the system started
//   cwd <directory>   the current directory
//   mark <text>       the CHILD_MARK variable, "(unset)" without it
//   std <in> <out> <err>  what each standard handle leads to
//                     (standard_kinds in child_report.h)
// Then ends with the exit code CHILD_EXIT gives (a number as strtoul reads
// it, so 0xC0000005 too), 0 without it.
#include "tests/launcher/child_report.h"
#include <varn/console/console.h>
#include <varn/console/cp437.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <windows.h>

constexpr int TEXT_CAPACITY = 32768;

static wchar_t text[TEXT_CAPACITY];
static char utf8[4 * TEXT_CAPACITY];

static void put_line(std::FILE* report, const char* key, const wchar_t* value)
{
    if (WideCharToMultiByte(CP_UTF8, 0, value, -1, utf8, sizeof utf8, nullptr, nullptr) == 0)
        std::strcpy(utf8, "(not UTF-16)");
    std::fprintf(report, "%s %s\n", key, utf8);
}

int wmain(int argc, wchar_t** argv)
{
    const wchar_t* report_name = _wgetenv(L"CHILD_REPORT");
    if (report_name == nullptr)
        return 2;
    // Binary: lines end in "\n" alone, as the tests split them.
    std::FILE* report = _wfopen(report_name, L"wb");
    if (report == nullptr)
        return 2;
    for (int i = 0; i < argc; ++i)
        put_line(report, "arg", argv[i]);
    int count = 0;
    char** toolkit = varn::console_arguments(&count, nullptr);
    for (int i = 0; toolkit != nullptr && i < count; ++i) {
        if (varn::cp437_to_utf8(toolkit[i], utf8, sizeof utf8) < 0)
            std::strcpy(utf8, "(too long)");
        std::fprintf(report, "toolkit %s\n", utf8);
    }
    put_line(report, "self", GetModuleFileNameW(nullptr, text, TEXT_CAPACITY) ? text : L"(error)");
    put_line(report, "cwd", GetCurrentDirectoryW(TEXT_CAPACITY, text) ? text : L"(error)");
    const wchar_t* mark = _wgetenv(L"CHILD_MARK");
    put_line(report, "mark", mark ? mark : L"(unset)");
    std::fprintf(report, "std %s\n", standard_kinds().c_str());
    std::fclose(report);
    const wchar_t* code = _wgetenv(L"CHILD_EXIT");
    ExitProcess(code ? static_cast<UINT>(std::wcstoul(code, nullptr, 0)) : 0);
}
