// The search's rules: patterns, the 8.3 form, the order of the names. The
// folder is listed by each system's own file (dir_search_posix.cpp,
// dir_search_windows.cpp).
#include <varn/controls/dir_search.h>

#include "platform/dir_search_listing.h"

#include <cstring>

namespace varn {

// The lower-case form of every code page 437 byte: the ASCII letters and the
// accented capitals that have a small letter in the code page.
struct FoldTable {
    unsigned char lower[256];
};

static constexpr FoldTable make_fold_table()
{
    FoldTable table{};
    for (int i = 0; i < 256; ++i)
        table.lower[i] = static_cast<unsigned char>(i >= 'A' && i <= 'Z' ? i + ('a' - 'A') : i);
    // Capital, small: Ç ç, Ü ü, É é, Ä ä, Å å, Æ æ, Ö ö, Ñ ñ.
    constexpr unsigned char pairs[][2] = {{0x80, 0x87}, {0x9A, 0x81}, {0x90, 0x82}, {0x8E, 0x84},
                                          {0x8F, 0x86}, {0x92, 0x91}, {0x99, 0x94}, {0xA5, 0xA4}};
    for (const auto& pair : pairs)
        table.lower[pair[0]] = pair[1];
    return table;
}

static constexpr FoldTable fold = make_fold_table();

// Fills count cells of one part of a pattern from text, up to a dot or the
// end: '*' fills the rest of the part with '?' and ends it, characters beyond
// the part's width are ignored. Returns where the part ends in text.
static const unsigned char* spread_pattern_part(const unsigned char* text, unsigned char* cells,
                                                int count)
{
    int filled = 0;
    for (; *text && *text != '.'; ++text) {
        if (*text == '*') {
            while (filled < count)
                cells[filled++] = '?';
        } else if (filled < count) {
            cells[filled++] = *text;
        }
    }
    while (filled < count)
        cells[filled++] = ' ';
    return text;
}

static void spread_pattern(const char* pattern, Wanted* wanted)
{
    unsigned char cells[NAME_CELLS];
    const unsigned char* text = reinterpret_cast<const unsigned char*>(pattern);
    text = spread_pattern_part(text, cells, BASE_CELLS);
    if (*text == '.')
        ++text;
    spread_pattern_part(text, cells + BASE_CELLS, EXT_CELLS);
    wanted->count = 0;
    for (int i = 0; i < NAME_CELLS; ++i) {
        if (cells[i] == '?')
            continue;
        wanted->place[wanted->count] = static_cast<unsigned char>(i);
        wanted->lower[wanted->count++] = fold.lower[cells[i]];
    }
}

static bool is_control(unsigned char c)
{
    return c < 0x20 || c == 0x7F;
}

// What spread_name returns, with *high set from the bytes it has seen.
static bool answer(bool spread, unsigned char seen, bool* high)
{
    *high = (seen & 0x80) != 0;
    return spread;
}

// Spreads a code page 437 name into the 11 cells; false when it has no 8.3
// form (an empty or long base, a second dot, an empty or long extension) or
// holds a control byte (0x01-0x1F, 0x7F: the glyphs of those bytes, such as
// U+263A for 0x01, convert to them). DOS could not hold such a name, and
// passed on it would reach the game as a control character.
// *high tells whether a byte of 0x80 or more came before the answer: without
// one, a name on disk spread as it stands has its answer, since plain ASCII
// is its own code page 437 form.
static bool spread_name(const char* name, unsigned char cells[NAME_CELLS], bool* high)
{
    const unsigned char* text = reinterpret_cast<const unsigned char*>(name);
    unsigned char seen = 0;
    int base = 0;
    for (; *text && *text != '.'; ++text) {
        seen |= *text;
        if (base == BASE_CELLS || is_control(*text))
            return answer(false, seen, high);
        cells[base++] = *text;
    }
    if (base == 0)
        return answer(false, seen, high);
    while (base < BASE_CELLS)
        cells[base++] = ' ';
    int ext = 0;
    if (*text == '.') {
        for (++text; *text; ++text) {
            seen |= *text;
            if (*text == '.' || ext == EXT_CELLS || is_control(*text))
                return answer(false, seen, high);
            cells[BASE_CELLS + ext++] = *text;
        }
        if (ext == 0)
            return answer(false, seen, high);
    }
    while (ext < EXT_CELLS)
        cells[BASE_CELLS + ext++] = ' ';
    return answer(true, seen, high);
}

bool search_name_matches(const Wanted* wanted, const char* name, bool* high)
{
    unsigned char cells[NAME_CELLS];
    if (!spread_name(name, cells, high))
        return false;
    for (int i = 0; i < wanted->count; ++i) {
        if (fold.lower[cells[wanted->place[i]]] != wanted->lower[i])
            return false;
    }
    return true;
}

// The order of the names: regardless of case first, so that the list reads
// the same whatever case the files were given, then by bytes, so that it is
// the same on every run.
static int compare_names(const char* a, const char* b)
{
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    for (int i = 0;; ++i) {
        int difference = fold.lower[x[i]] - fold.lower[y[i]];
        if (difference != 0)
            return difference;
        if (x[i] == 0)
            break;
    }
    return std::strcmp(a, b);
}

bool search_beyond_limit(const FindRecord* record, const char* name)
{
    return record->count == FIND_LIMIT && compare_names(name, record->names[FIND_LIMIT - 1]) >= 0;
}

void search_keep_in_order(FindRecord* record, const char* name)
{
    int low = 0;
    int high = record->count;
    while (low < high) {
        int middle = (low + high) / 2;
        if (compare_names(record->names[middle], name) <= 0)
            low = middle + 1;
        else
            high = middle;
    }
    if (low == FIND_LIMIT)
        return;
    int kept = record->count < FIND_LIMIT ? record->count : FIND_LIMIT - 1;
    std::memmove(record->names[low + 1], record->names[low], static_cast<size_t>(kept - low) * 13);
    char* place = record->names[low];
    int length = 0;
    for (; name[length] != 0; ++length)
        place[length] = name[length];
    std::memset(place + length, 0, static_cast<size_t>(13 - length));
    if (record->count < FIND_LIMIT)
        ++record->count;
}

// The error of the last directory that could not be read, 0 when it could.
static int folder_error;

int find_folder_error()
{
    return folder_error;
}

int find_first(const char* pattern, int attributes, FindRecord* record)
{
    (void)attributes;
    std::memset(record, 0, sizeof *record);
    Wanted wanted;
    spread_pattern(pattern, &wanted);
    folder_error = search_list_folder(&wanted, record);
    if (folder_error != 0)
        return FIND_NO_MATCH;
    return find_next(record) == 0 ? 0 : FIND_NO_MATCH;
}

int find_next(FindRecord* record)
{
    if (record->next >= record->count)
        return FIND_NO_MORE;
    std::memcpy(record->name, record->names[record->next++], sizeof record->name);
    return 0;
}

}  // namespace varn
