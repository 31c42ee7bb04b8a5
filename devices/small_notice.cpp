/*
 * Formats the message once, then describes each wrapped line by start, length and indent into that
 * one text, so no line is copied.
 */
#include <varn/console/console.h>
#include "devices/small_notice.h"

#include <cstdlib>
#include <cwchar>

namespace varn {

void lay_out_small_notice(int columns, int rows, wchar_t times, SmallNotice* notice)
{
    wchar_t* text = notice->text;
    // The program's name in the locale's characters, each byte as itself
    // where it is not one.
    wchar_t who[41];
    const char* name = program_name();
    if (std::mbstowcs(who, name, 40) == static_cast<size_t>(-1)) {
        int i = 0;
        for (; i < 40 && name[i] != 0; ++i)
            who[i] = static_cast<unsigned char>(name[i]);
        who[i] = 0;
    }
    // mbstowcs adds no terminator when the name fills all 40 places.
    who[40] = 0;
    std::swprintf(text, NOTICE_SIZE, L"This terminal is %d %lc %d; %ls needs at least %d %lc %d. Enlarge the window.",
                  columns, static_cast<wint_t>(times), rows, who, SCREEN_COLUMNS, static_cast<wint_t>(times), SCREEN_ROWS);
    int length = static_cast<int>(std::wcslen(text));
    int count = 0;
    // With zero columns, at stops advancing and only the count limit ends the loop.
    for (int at = 0; at < length && count < NOTICE_SIZE;) {
        while (at < length && text[at] == L' ')
            ++at;
        if (at == length)
            break;
        int end = at + columns < length ? at + columns : length;
        if (end < length) {
            // Starting at end itself keeps a word that exactly fills the line. At 10 columns,
            // text[10] is inside "terminal", so the first line shrinks to "This", indent 3.
            int blank = end;
            while (blank > at && text[blank] != L' ')
                --blank;
            if (blank > at)
                end = blank;
        }
        notice->starts[count] = at;
        notice->lengths[count] = end - at;
        notice->indents[count] = (columns - (end - at)) / 2;
        ++count;
        at = end;
    }
    notice->line_count = count;
    // When the lines outnumber the rows, the first ones stay visible.
    notice->top = rows > count ? (rows - count) / 2 : 0;
}

}  // namespace varn
