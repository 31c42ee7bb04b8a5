// The directory search's folder listing on Windows: names are UTF-16, read
// by FindFirstFileW and FindNextFileW. Only the long name counts: the short
// name the file system may keep beside it is its own invention, not the
// name the player gave the file.
#include "platform/dir_search_listing.h"

#include <varn/console/cp437.h>

#include <cerrno>
#include <cstring>
#include <windows.h>

namespace varn {

// The system's reason a folder cannot be listed, as the errno value the
// picker names to the player.
static int folder_errno(DWORD error)
{
    switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return EACCES;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_DIRECTORY:
        return ENOENT;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    default:
        return EIO;
    }
}

int search_list_folder(const Wanted* wanted, FindRecord* record)
{
    WIN32_FIND_DATAW entry;
    HANDLE listing = FindFirstFileW(L"*", &entry);
    if (listing == INVALID_HANDLE_VALUE) {
        // An empty folder still lists "." and "..": only a drive's root can
        // have nothing at all, and it has been read.
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES ? 0 : folder_errno(error);
    }
    do {
        // A search for normal files on the package's own system lists neither
        // hidden nor system files.
        DWORD left_out = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
        if ((entry.dwFileAttributes & left_out) != 0 || entry.cFileName[0] == L'.')
            continue;
        // Past 12 units the name has no 8.3 form anyway.
        char16_t wide_name[MAX_PATH];
        std::memcpy(wide_name, entry.cFileName, sizeof wide_name);
        wide_name[MAX_PATH - 1] = 0;
        char name[13];
        bool high;
        if (utf16_to_cp437(wide_name, name, sizeof name) < 0 || !search_name_matches(wanted, name, &high) ||
            search_beyond_limit(record, name))
            continue;
        search_keep_in_order(record, name);
    } while (FindNextFileW(listing, &entry));
    DWORD error = GetLastError();
    FindClose(listing);
    return error == ERROR_NO_MORE_FILES ? 0 : folder_errno(error);
}

}  // namespace varn
