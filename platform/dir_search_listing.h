// Between the directory search's rules (dir_search.cpp) and the folder
// listing of each system (dir_search_posix.cpp, dir_search_windows.cpp).
// The toolkit's own: not installed.
#pragma once

#include <varn/controls/dir_search.h>

namespace varn {

// Names and patterns are compared in the 11 cells of the MS-DOS directory
// form: 8 for the base, 3 for the extension, each part padded with blanks.
constexpr int BASE_CELLS = 8;
constexpr int EXT_CELLS = 3;
constexpr int NAME_CELLS = BASE_CELLS + EXT_CELLS;

// A pattern as the search compares it: the cells that are not '?', each at
// its place and in its lower-case form, so that a name is looked at only
// where the pattern asks something of it ("*.sce": three cells).
struct Wanted {
    unsigned char place[NAME_CELLS];
    unsigned char lower[NAME_CELLS];
    int count;
};

// Whether name, taken as code page 437, has the 8.3 form, holds no control
// byte and matches. *high tells whether a byte of 0x80 or more came before
// the answer: without one, a name on disk taken as it stands has its answer,
// since plain ASCII is its own code page 437 form.
bool search_name_matches(const Wanted* wanted, const char* name, bool* high);

// Whether the names held are full and name comes after all of them.
bool search_beyond_limit(const FindRecord* record, const char* name);

// Puts a name (at most 12 bytes) at its place among those held, NUL-padded,
// dropping the last one when the record is full (or the name itself, when it
// would come last).
void search_keep_in_order(FindRecord* record, const char* name);

// Lists the current folder: keeps in record, in order, each ordinary file
// (no directory, no dot-file) whose code page 437 name matches wanted.
// Returns 0, or the system's error number when the folder cannot be read.
int search_list_folder(const Wanted* wanted, FindRecord* record);

}  // namespace varn
