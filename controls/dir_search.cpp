#include "controls/dir_search.h"

#include "console/cp437.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

// Names and patterns are compared in the 11 cells of the MS-DOS directory
// form: 8 for the base, 3 for the extension, each part padded with blanks.
constexpr int BASE_CELLS = 8;
constexpr int EXT_CELLS = 3;
constexpr int NAME_CELLS = BASE_CELLS + EXT_CELLS;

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

static void spread_pattern(const char* pattern, unsigned char cells[NAME_CELLS])
{
    const unsigned char* text = reinterpret_cast<const unsigned char*>(pattern);
    text = spread_pattern_part(text, cells, BASE_CELLS);
    if (*text == '.')
        ++text;
    spread_pattern_part(text, cells + BASE_CELLS, EXT_CELLS);
}

// Spreads a code page 437 name into the 11 cells; false when it has no 8.3
// form (an empty or long base, a second dot, an empty or long extension) or
// holds a control byte (0x01-0x1F, 0x7F: the glyphs of those bytes, such as
// U+263A for 0x01, convert to them). DOS could not hold such a name, and
// passed on it would reach the game as a control character.
static bool spread_name(const char* name, unsigned char cells[NAME_CELLS])
{
    const unsigned char* text = reinterpret_cast<const unsigned char*>(name);
    int base = 0;
    for (; *text && *text != '.'; ++text) {
        if (base == BASE_CELLS || *text < 0x20 || *text == 0x7F)
            return false;
        cells[base++] = *text;
    }
    if (base == 0)
        return false;
    while (base < BASE_CELLS)
        cells[base++] = ' ';
    int ext = 0;
    if (*text == '.') {
        for (++text; *text; ++text) {
            if (*text == '.' || ext == EXT_CELLS || *text < 0x20 || *text == 0x7F)
                return false;
            cells[BASE_CELLS + ext++] = *text;
        }
        if (ext == 0)
            return false;
    }
    while (ext < EXT_CELLS)
        cells[BASE_CELLS + ext++] = ' ';
    return true;
}

// The code page 437 form of a name on disk into name, NUL-padded; false when
// it has none or is longer than any 8.3 name. A plain ASCII name is its own
// form and is copied as it is; only a name with a byte of 0x80 or more is
// decoded from UTF-8. Most names are ASCII, and this is done for every name
// of the directory.
static bool disk_name_to_cp437(const char* disk_name, char name[13])
{
    for (int i = 0; i < 13; ++i) {
        unsigned char c = static_cast<unsigned char>(disk_name[i]);
        if (c >= 0x80)
            return utf8_to_cp437(disk_name, name, 13) >= 0;
        name[i] = static_cast<char>(c);
        if (c == 0)
            return true;
    }
    return false;
}

static bool cells_match(const unsigned char wanted[NAME_CELLS], const unsigned char cells[NAME_CELLS])
{
    for (int i = 0; i < NAME_CELLS; ++i) {
        if (wanted[i] != '?' && fold.lower[wanted[i]] != fold.lower[cells[i]])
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

// Whether the names held are full and this one comes after all of them.
static bool beyond_limit(const FindRecord* record, const char* name)
{
    return record->count == FIND_LIMIT && compare_names(name, record->names[FIND_LIMIT - 1]) >= 0;
}

// Puts a 13-byte name at its place among those held, dropping the last one
// when the record is full (or the name itself, when it would come last).
static void keep_in_order(FindRecord* record, const char name[13])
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
    std::memcpy(record->names[low], name, 13);
    if (record->count < FIND_LIMIT)
        ++record->count;
}

// A link, or an entry of a file system that gives no type, is looked at
// through stat: it counts when it is, or leads to, a regular file.
static bool is_regular_file(int directory, const dirent* entry)
{
    if (entry->d_type == DT_REG)
        return true;
    struct stat status;
    return fstatat(directory, entry->d_name, &status, 0) == 0 && S_ISREG(status.st_mode);
}

int find_first(const char* pattern, int attributes, FindRecord* record)
{
    (void)attributes;
    std::memset(record, 0, sizeof *record);
    unsigned char wanted[NAME_CELLS];
    spread_pattern(pattern, wanted);
    DIR* directory = opendir(".");
    if (directory == nullptr)
        return FIND_NO_MATCH;
    // One pass over the directory; the cheap tests come first, and stat only
    // for a name that would be kept.
    while (const dirent* entry = readdir(directory)) {
        if (entry->d_name[0] == '.')
            continue;
        if (entry->d_type != DT_REG && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
            continue;
        char name[13] = {};
        unsigned char cells[NAME_CELLS];
        if (!disk_name_to_cp437(entry->d_name, name) || !spread_name(name, cells) ||
            !cells_match(wanted, cells) || beyond_limit(record, name) ||
            !is_regular_file(dirfd(directory), entry))
            continue;
        keep_in_order(record, name);
    }
    closedir(directory);
    return find_next(record) == 0 ? 0 : FIND_NO_MATCH;
}

int find_next(FindRecord* record)
{
    if (record->next >= record->count)
        return FIND_NO_MORE;
    std::memcpy(record->name, record->names[record->next++], sizeof record->name);
    return 0;
}
