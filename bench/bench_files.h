// The folders and files the benchmarks make, named by one rule so that both
// benchmarks, and anyone reading their figures, mean the same folder by the
// same words.
//
// A folder is BASE/NAME.XXXXXX (mkdtemp), BASE the first of the folders the
// benchmark was given, else $TMPDIR, else /tmp. File i of it is f0000000.sce
// for every tenth i, else f0000001.txt, f0000002.map and so on: all 8.3
// names, one in ten matching the picker's *.sce.
#pragma once

#include <string>

// The name of file i (0 <= i < 10,000,000) into name.
void generated_file_name(int i, char name[16]);

// The folder temporary files go under: $TMPDIR, else /tmp.
std::string temporary_base();

// Makes BASE/NAME.XXXXXX; the empty string when it cannot.
std::string make_generated_folder(const std::string& base, const char* name);

// Makes files from, from + 1, ..., to - 1 in folder, in an order shuffled by
// a fixed seed (the order a directory lists them in can depend on it).
// False, with the reason on standard error, when one cannot be made.
bool add_generated_files(const std::string& folder, int from, int to);

// Removes files 0 ... count - 1, then the folder itself when it is empty.
void remove_generated_folder(const std::string& folder, int count);

// The kind of file system folder is on: "tmpfs", "ext4", "xfs", "btrfs",
// or its magic number.
std::string file_system_kind(const std::string& folder);
