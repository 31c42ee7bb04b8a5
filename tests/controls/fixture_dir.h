// A directory made fresh for each test and made the current one for the
// test's length, and the means to fill it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

class InFixtureDir : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string path;      // the fixture directory
    std::string previous;  // the current directory before the test
};

// Makes entries in the current directory, each written as "name" for an
// empty regular file, "name/" for a directory, "name->target" for a
// symbolic link. Names are UTF-8 as on disk.
void make_entries(const std::vector<std::string>& entries);

// Makes a subdirectory of the current directory and enters it.
void enter_subdirectory(const std::string& name);
