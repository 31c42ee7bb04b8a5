// The directory search of the file picker: the matches of an MS-DOS wildcard
// pattern in the current directory, one name at a time, as find-first and
// find-next deliver them.
//
// The search reads the directory once, in find_first, and closes it before
// returning; the record then holds the first FIND_LIMIT matching names in
// order and find_next serves them from there. So the record lives on the
// caller's stack, nothing is allocated, and a search abandoned part way
// holds no open directory and needs no closing. The bound is enough for the
// picker, which shows at most 50 names.
#pragma once

namespace varn {

// Names a record serves at most: the first ones in order, the rest dropped.
constexpr int FIND_LIMIT = 50;

// Results of find_first and find_next: 0 for a name, else the MS-DOS error.
constexpr int FIND_NO_MATCH = 2;   // "file not found": nothing matches
constexpr int FIND_NO_MORE = 18;   // "no more files": every match served

struct FindRecord {
    char name[13];                  // the current match, code page 437, NUL-padded
    char names[FIND_LIMIT][13];     // the first matches in order, NUL-padded
    int count;                      // names held in names
    int next;                       // index in names of the one find_next serves
};

// Starts a search of the current directory for pattern, a code page 437
// wildcard name such as "*.sce": '?' stands for one character or none at the
// end of the name or extension, '*' for the rest of the name or extension
// (what follows it in that part is ignored), and letters match regardless of
// case. Only ordinary files are found: regular files and links to them, no
// directories, no dot-files; attributes is the MS-DOS search mask, and its
// only value here is 0, which asks for just that.
// A name is found only when it converts from the UTF-8 on disk (on Windows
// the UTF-16 of its long name) to code page 437, holds no control byte there
// (0x01-0x1F, 0x7F: U+263A is 0x01) and has the 8.3 form: a base of 1-8
// characters and, after at most one dot, an extension of 1-3. It keeps its
// case, and converted back it is the name on disk character for character.
// Names come sorted regardless of case, then by their bytes.
// Returns 0 with the first name in record->name, or FIND_NO_MATCH when none
// matches or the directory cannot be read.
int find_first(const char* pattern, int attributes, FindRecord* record);

// The next name into record->name and 0, or FIND_NO_MORE when every name has
// been served (and on every later call).
int find_next(FindRecord* record);

// Why the last find_first could not read the current directory: the
// system's error number (EACCES for a folder that may be entered but not
// listed; on Windows the errno value nearest to the system's own error), or
// 0 when it could read it.
int find_folder_error();

}  // namespace varn
