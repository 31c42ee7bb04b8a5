// The check each look-up case of the program start's tests ends with, on
// either system: its texts may name the absolute path of the test's "bin"
// folder as BIN_ABSOLUTE.
#pragma once

#include "launcher/run_program.h"

#include <gtest/gtest.h>

#include <string>

// text with BIN_ABSOLUTE replaced by absolute_bin; "" for none.
inline std::string with_absolute_bin(const char* text, const std::string& absolute_bin)
{
    std::string expanded = text ? text : "";
    size_t at = expanded.find("BIN_ABSOLUTE");
    if (at != std::string::npos)
        expanded.replace(at, 12, absolute_bin);
    return expanded;
}

// find_program finds name at expected (code page 437), or nowhere when
// expected is null.
inline void expect_found_at(const char* name, const char* expected, const std::string& absolute_bin)
{
    char path[4096] = "untouched";
    int found = varn::find_program(name, path, sizeof path);
    if (expected == nullptr) {
        EXPECT_EQ(found, -1);
    } else {
        EXPECT_EQ(found, 0);
        EXPECT_EQ(std::string(path), with_absolute_bin(expected, absolute_bin));
    }
}
