// The program's arguments and its files' names in code page 437 on Windows,
// whose names are UTF-16: the arguments read from the wide command line, the
// files opened through the wide calls.
#include <varn/console/console.h>
#include <varn/console/cp437.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace varn {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "the wide calls take UTF-16");

// The longest command line and path the wide calls take, in UTF-16 units
// with the NUL; each unit is one byte of code page 437.
constexpr int LINE_UNITS = 32768;
constexpr int MOST_ARGUMENTS = 1024;

static char argument_text[LINE_UNITS + MOST_ARGUMENTS];
static char* arguments[MOST_ARGUMENTS + 1];
static char16_t piece[LINE_UNITS];
static char16_t long_name[LINE_UNITS];

static bool blank(char16_t unit)
{
    return unit == u' ' || unit == u'\t';
}

// Reads the argument at *line into piece as the C runtime splits the
// command line: blanks separate, double quotes group, a "" inside quotes is
// one quote, and backslashes are literal except before a quote, where each
// pair gives one and an odd one escapes the quote. The program's own name,
// first, is read up to the next quote or blank with no escapes.
static void read_piece(const char16_t** line, bool first)
{
    const char16_t* at = *line;
    int length = 0;
    bool quoted = false;
    if (first) {
        for (; *at != 0 && (quoted || !blank(*at)); ++at) {
            if (*at == u'"')
                quoted = !quoted;
            else
                piece[length++] = *at;
        }
    } else {
        while (*at != 0 && (quoted || !blank(*at))) {
            int backslashes = 0;
            for (; *at == u'\\'; ++at)
                ++backslashes;
            if (*at != u'"') {
                for (; backslashes > 0; --backslashes)
                    piece[length++] = u'\\';
                if (*at != 0 && (quoted || !blank(*at)))
                    piece[length++] = *at++;
                continue;
            }
            for (int i = 0; i < backslashes / 2; ++i)
                piece[length++] = u'\\';
            if (backslashes % 2 == 1) {
                piece[length++] = u'"';
            } else if (quoted && at[1] == u'"') {
                piece[length++] = u'"';
                ++at;
            } else {
                quoted = !quoted;
            }
            ++at;
        }
    }
    piece[length] = 0;
    while (blank(*at))
        ++at;
    *line = at;
}

// A file's 8.3 short name, read as its long name.
static const char16_t* long_form(const char16_t* text)
{
    bool tilde = false;
    for (const char16_t* unit = text; *unit != 0; ++unit)
        tilde = tilde || *unit == u'~';
    if (!tilde)
        return text;
    DWORD got = GetLongPathNameW(reinterpret_cast<const wchar_t*>(text), reinterpret_cast<wchar_t*>(long_name),
                                 LINE_UNITS);
    return got > 0 && got < LINE_UNITS ? long_name : text;
}

char** console_arguments(int* argc, char** argv)
{
    const char16_t* line = reinterpret_cast<const char16_t*>(GetCommandLineW());
    int count = 0;
    int used = 0;
    while (blank(*line))
        ++line;
    while (*line != 0) {
        if (count == MOST_ARGUMENTS)
            return argv;
        read_piece(&line, count == 0);
        arguments[count++] = argument_text + used;
        for (const char16_t* unit = long_form(piece); *unit != 0 && used < LINE_UNITS + MOST_ARGUMENTS - 1;
             ++unit) {
            int byte = *unit < 0x80 ? *unit : cp437_from_unicode(*unit);
            argument_text[used++] = static_cast<char>(byte < 0 ? '?' : byte);
        }
        argument_text[used++] = 0;
    }
    arguments[count] = nullptr;
    *argc = count;
    return arguments;
}

std::FILE* open_file(const char* name, const char* mode)
{
    static char16_t wide_name[LINE_UNITS];
    char16_t wide_mode[16];
    int mode_length = cp437_to_utf16(mode, wide_mode, 16);
    if (cp437_to_utf16(name, wide_name, LINE_UNITS) < 0 || mode_length < 0)
        return nullptr;
    return _wfopen(reinterpret_cast<const wchar_t*>(wide_name), reinterpret_cast<const wchar_t*>(wide_mode));
}

}  // namespace varn
