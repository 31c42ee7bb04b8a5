/*
 * Makes numbered files in fresh folders, removes them again and tells which file system a folder
 * is on. The file number is the key: one rule turns it into a name both when files are made and
 * when they are removed, so no list of names is kept. The count given for removal must therefore
 * reach past the highest number made, or the folder stays.
 */
#include "bench/bench_files.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <linux/magic.h>
#include <random>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

void generated_file_name(int i, char name[16])
{
    // Multiples of ten are tested first, as they are even too: 20 gives sce, 22 map, 21 txt.
    const char* extension = i % 10 == 0 ? "sce" : i % 2 == 0 ? "map" : "txt";
    std::snprintf(name, 16, "f%07d.%s", i, extension);
}

std::string temporary_base()
{
    const char* temp = std::getenv("TMPDIR");
    return temp && *temp ? temp : "/tmp";
}

std::string make_generated_folder(const std::string& base, const char* name)
{
    std::string pattern = base + "/" + name + ".XXXXXX";
    // mkdtemp overwrites the X's in place, so it needs a writable copy with its own terminating
    // zero.
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back(0);
    if (mkdtemp(path.data()) == nullptr) {
        std::perror(pattern.c_str());
        return "";
    }
    return path.data();
}

bool add_generated_files(const std::string& folder, int from, int to)
{
    std::vector<int> numbers;
    for (int i = from; i < to; ++i)
        numbers.push_back(i);
    std::shuffle(numbers.begin(), numbers.end(), std::mt19937(static_cast<unsigned>(from) + 1));
    int directory = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (directory < 0) {
        std::perror(folder.c_str());
        return false;
    }
    for (int i : numbers) {
        char name[16];
        generated_file_name(i, name);
        // O_EXCL turns a name already there into a failure; files made before it stay in the
        // folder.
        int fd = openat(directory, name, O_CREAT | O_WRONLY | O_EXCL, 0600);
        if (fd < 0) {
            std::perror((folder + "/" + name).c_str());
            close(directory);
            return false;
        }
        close(fd);
    }
    close(directory);
    return true;
}

void remove_generated_folder(const std::string& folder, int count)
{
    int directory = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (directory < 0)
        return;
    for (int i = 0; i < count; ++i) {
        char name[16];
        generated_file_name(i, name);
        // A missing file is passed over; one that stays makes the rmdir below fail and report.
        unlinkat(directory, name, 0);
    }
    close(directory);
    if (rmdir(folder.c_str()) != 0)
        std::perror(folder.c_str());
}

std::string file_system_kind(const std::string& folder)
{
    struct statfs info;
    if (statfs(folder.c_str(), &info) != 0)
        return "?";
    switch (static_cast<unsigned long>(info.f_type)) {
    case TMPFS_MAGIC:
        return "tmpfs";
    case EXT4_SUPER_MAGIC:
        return "ext4";
    case XFS_SUPER_MAGIC:
        return "xfs";
    case BTRFS_SUPER_MAGIC:
        return "btrfs";
    case OVERLAYFS_SUPER_MAGIC:
        return "overlayfs";
    default:
        break;
    }
    char magic[32];
    std::snprintf(magic, sizeof magic, "0x%lx", static_cast<unsigned long>(info.f_type));
    return magic;
}
