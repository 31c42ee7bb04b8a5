/*
 * Gives a test an empty directory of its own as the working directory and fills it from short
 * textual entries. SetUp must run first, because make_entries and enter_subdirectory work relative
 * to the current directory; TearDown goes back and deletes the tree.
 */
#include "tests/controls/fixture_dir.h"

#include <fstream>
#include <random>
#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

fs::path make_temporary_directory(const std::string& prefix)
{
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = fs::temp_directory_path() / (prefix + "." + std::to_string(random()));
        // False means the name is already taken, so another is tried; other errors throw.
        if (fs::create_directory(candidate))
            return candidate;
    }
    throw std::runtime_error("no new temporary directory for " + prefix);
}

fs::path disk_path(const std::string& name)
{
    // Marks the bytes as UTF-8, so that Windows does not read them in its own code page.
    return fs::path(std::u8string(name.begin(), name.end()));
}

void InFixtureDir::SetUp()
{
    previous = fs::current_path().string();
    path = make_temporary_directory("picker_fixture").string();
    fs::current_path(path);
}

void InFixtureDir::TearDown()
{
    // Leave before deleting, as Windows will not remove a current directory.
    fs::current_path(previous);
    if (!path.empty())
        fs::remove_all(path);
}

// Entries must not be empty, as back() is called on them. A failed ASSERT leaves only this
// function; the calling test goes on.
void make_entries(const std::vector<std::string>& entries)
{
    for (const std::string& entry : entries) {
        size_t arrow = entry.find("->");
        if (arrow != std::string::npos) {
            // "link.sce->d" makes link.sce lead to d; the target need not exist.
            fs::create_symlink(disk_path(entry.substr(arrow + 2)), disk_path(entry.substr(0, arrow)));
        } else if (entry.back() == '/') {
            ASSERT_TRUE(fs::create_directory(disk_path(entry.substr(0, entry.size() - 1)))) << entry;
#ifdef _WIN32
        } else if (entry.size() > 2 && entry[entry.size() - 2] == '!') {
            fs::path file = disk_path(entry.substr(0, entry.size() - 2));
            ASSERT_TRUE(std::ofstream(file).good()) << entry;
            DWORD mark = entry.back() == 'h' ? FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_SYSTEM;
            ASSERT_TRUE(SetFileAttributesW(file.c_str(), mark)) << entry;
#endif
        } else {
            // A new file: a name already there is a mistake of the test's
            // (on Windows, one that differs from another only in case).
            fs::path file = disk_path(entry);
            ASSERT_FALSE(fs::exists(fs::symlink_status(file))) << entry;
            std::ofstream out(file);
            ASSERT_TRUE(out.good()) << entry;
        }
    }
}

void enter_subdirectory(const std::string& name)
{
    ASSERT_TRUE(fs::create_directory(disk_path(name)));
    fs::current_path(disk_path(name));
}
