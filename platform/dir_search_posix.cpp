// The directory search's folder listing on POSIX: names on disk are UTF-8.
#include "platform/dir_search_listing.h"

#include <varn/console/cp437.h>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace varn {

// Points *name at the code page 437 form of a name on disk and tells whether
// it matches: the name on disk itself when it is plain ASCII, as most are
// (taken as it stands, nothing converted), else its conversion from UTF-8
// into converted. False when it has no such form.
static bool disk_name_matches(const Wanted* wanted, const char* disk_name, char converted[13], const char** name)
{
    bool high;
    bool matches = search_name_matches(wanted, disk_name, &high);
    if (!high) {
        *name = disk_name;
        return matches;
    }
    if (utf8_to_cp437(disk_name, converted, 13) < 0)
        return false;
    *name = converted;
    return search_name_matches(wanted, converted, &high);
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

int search_list_folder(const Wanted* wanted, FindRecord* record)
{
    DIR* directory = opendir(".");
    if (directory == nullptr)
        return errno;
    // One pass over the directory, which may hold a million names: the
    // cheap tests come first, a name is compared with those kept only when
    // it matches, and stat is called only for one that would be kept.
    while (const dirent* entry = readdir(directory)) {
        if (entry->d_name[0] == '.')
            continue;
        if (entry->d_type != DT_REG && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
            continue;
        char converted[13];
        const char* name;
        if (!disk_name_matches(wanted, entry->d_name, converted, &name) || search_beyond_limit(record, name) ||
            !is_regular_file(dirfd(directory), entry))
            continue;
        search_keep_in_order(record, name);
    }
    closedir(directory);
    return 0;
}

}  // namespace varn
