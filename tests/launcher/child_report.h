// Reading what child_report (child_report.cpp, child_report_windows.cpp)
// wrote down: one item a line, a key, a blank, the value.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#ifdef _WIN32
#include <windows.h>
#endif

// The values of the report's lines with key, in order; none without a report.
inline std::vector<std::string> report_values(const std::filesystem::path& report, const std::string& key)
{
    std::vector<std::string> values;
    std::ifstream in(report, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, key.size() + 1, key + " ") == 0)
            values.push_back(line.substr(key.size() + 1));
    }
    return values;
}

#ifdef _WIN32
// What the process's standard handles lead to, as "char pipe disk" (a
// console is "char"; "none" for a handle that leads nowhere).
inline std::string standard_kinds()
{
    std::string kinds;
    for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        DWORD type = GetFileType(GetStdHandle(which));
        kinds += kinds.empty() ? "" : " ";
        kinds += type == FILE_TYPE_CHAR   ? "char"
                 : type == FILE_TYPE_PIPE ? "pipe"
                 : type == FILE_TYPE_DISK ? "disk"
                                          : "none";
    }
    return kinds;
}
#endif
