// A directory made fresh for each test and made the current one for the
// test's length, and the means to fill it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

class InFixtureDir : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string path;      // the fixture directory
    std::string previous;  // the current directory before the test
};

// Makes a new, empty directory of a name of its own, prefix and a random
// number, in the system's temporary directory, and returns its path.
std::filesystem::path make_temporary_directory(const std::string& prefix);

// A name as the tests write it, in UTF-8, as the file system's path (UTF-16
// on Windows; the bytes as they are on POSIX).
std::filesystem::path disk_path(const std::string& name);

// Makes entries in the current directory, each written as "name" for an
// empty regular file, "name/" for a directory, "name->target" for a
// symbolic link; on Windows, "name!h" and "name!s" for an empty file marked
// hidden or system. Names are UTF-8 as on disk.
void make_entries(const std::vector<std::string>& entries);

// Makes a subdirectory of the current directory and enters it.
void enter_subdirectory(const std::string& name);
