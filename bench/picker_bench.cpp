// The directory search beside the least any search can do, in one process:
// folders of 10 to 1,000,000 files, each read in turn by a bare
// opendir/readdir loop (every entry read, nothing done with it), by
// find_first("*.sce") and by pick_file through a console that shows nothing.
// The three take turns within each round, starting with a different one
// each round, so that all meet the same state of the machine; the figures
// are medians of the rounds.
//
//   picker_bench [FOLDER...]
//
// Each FOLDER is a place to make the files in (default: /dev/shm, then
// $TMPDIR or /tmp), so that one run covers tmpfs and the disk's file
// system. The files are made, grown from one size to the next, and removed
// at the end (bench_files.h names them).
#include "bench/bench_files.h"
#include "bench/figures.h"
#include <varn/console/console.h>
#include <varn/controls/dir_search.h>
#include <varn/controls/file_picker.h>

#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace varn;

using Clock = std::chrono::steady_clock;

constexpr int SIZES[] = {10, 1000, 10000, 100000, 1000000};
constexpr int ROUNDS = 11;
constexpr int SMALL_ROUNDS_WORK = 20000;  // below this many files a sample repeats the read
constexpr double TARGET = 1.15;           // at most this times the bare readdir, from 100,000 files

enum Reader { BARE_READDIR, FIND_FIRST, PICK_FILE, READERS };

// Entries of the current folder, read and dropped; the floor of any search.
static long bare_readdir()
{
    DIR* directory = opendir(".");
    if (directory == nullptr)
        return -1;
    long entries = 0;
    while (readdir(directory) != nullptr)
        ++entries;
    closedir(directory);
    return entries;
}

// One sample of reader: milliseconds per read, over repeats reads.
static double sample(Reader reader, int repeats)
{
    Clock::time_point start = Clock::now();
    for (int i = 0; i < repeats; ++i) {
        if (reader == BARE_READDIR) {
            bare_readdir();
        } else if (reader == FIND_FIRST) {
            FindRecord record;
            find_first("*.sce", 0, &record);
        } else {
            pick_file(&file_window, "*.sce");
        }
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / repeats;
}

struct Measured {
    double ms[READERS];
};

static Measured measure(int files)
{
    int repeats = files < SMALL_ROUNDS_WORK ? SMALL_ROUNDS_WORK / files : 1;
    std::vector<double> samples[READERS];
    for (int round = 0; round < ROUNDS; ++round) {
        for (int turn = 0; turn < READERS; ++turn) {
            Reader reader = static_cast<Reader>((round + turn) % READERS);
            samples[reader].push_back(sample(reader, repeats));
        }
    }
    Measured m;
    for (int r = 0; r < READERS; ++r)
        m.ms[r] = median(samples[r]);
    return m;
}

static std::string with_commas(int value)
{
    char text[16];
    if (value >= 1000000)
        std::snprintf(text, sizeof text, "%d,%03d,%03d", value / 1000000, value / 1000 % 1000, value % 1000);
    else if (value >= 1000)
        std::snprintf(text, sizeof text, "%d,%03d", value / 1000, value % 1000);
    else
        std::snprintf(text, sizeof text, "%d", value);
    return text;
}

int main(int argc, char** argv)
{
    std::vector<std::string> bases;
    for (int i = 1; i < argc; ++i)
        bases.emplace_back(argv[i]);
    if (bases.empty())
        bases = {"/dev/shm", temporary_base()};

    set_video_mode(3);
    std::vector<std::vector<std::string>> rows;
    for (const std::string& base : bases) {
        std::string folder = make_generated_folder(base, "picker_bench");
        if (folder.empty() || chdir(folder.c_str()) != 0)
            continue;
        std::string kind = file_system_kind(folder);
        std::fprintf(stderr, "%s (%s):", folder.c_str(), kind.c_str());
        int made = 0;
        for (int files : SIZES) {
            if (!add_generated_files(folder, made, files))
                break;
            made = files;
            if (bare_readdir() != files + 2) {
                std::fprintf(stderr, " %s holds other files\n", folder.c_str());
                break;
            }
            std::fprintf(stderr, " %d", files);
            Measured m = measure(files);
            double own_ns = (m.ms[FIND_FIRST] - m.ms[BARE_READDIR]) * 1e6 / files;
            bool judged = files >= 100000;
            bool met = m.ms[FIND_FIRST] <= TARGET * m.ms[BARE_READDIR];
            rows.push_back({kind, with_commas(files), number(m.ms[BARE_READDIR], 3), number(m.ms[FIND_FIRST], 3),
                            ratio(m.ms[FIND_FIRST], m.ms[BARE_READDIR]), own_ns < 0 ? "0" : number(own_ns, 1),
                            number(m.ms[PICK_FILE], 3), ratio(m.ms[PICK_FILE], m.ms[BARE_READDIR]),
                            judged ? (met ? "yes" : "NO") : ""});
        }
        std::fprintf(stderr, "\n");
        if (chdir("/") != 0)
            std::perror("/");
        remove_generated_folder(folder, made);
    }
    console_end();

    std::printf("directory search, *.sce matching every tenth file; medians of %d rounds\n\n", ROUNDS);
    print_table({"file system", "files", "bare readdir, ms", "find_first, ms", "find_first / readdir",
                 "own work per name, ns", "pick_file, ms", "pick_file / readdir", "<= 1.15 ×?"},
                rows);
    return 0;
}
