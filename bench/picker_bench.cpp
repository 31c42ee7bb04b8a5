// Times pick_file on a directory of 100,000 files, one in ten matching
// "*.sce", made afresh under the temporary folder and removed afterwards.
// The goal: the picker is up in under 50 ms.
#include "console/console.h"
#include "controls/file_picker.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <unistd.h>
#include <vector>

constexpr int FILES = 100000;
constexpr int RUNS = 9;

static std::vector<int> shuffled_numbers()
{
    std::vector<int> numbers(FILES);
    for (int i = 0; i < FILES; ++i)
        numbers[static_cast<size_t>(i)] = i;
    std::shuffle(numbers.begin(), numbers.end(), std::mt19937(1));
    return numbers;
}

// The 8.3 name of file i: every tenth a scenario, the rest maps and texts.
static void file_name(int i, char* name, size_t size)
{
    const char* extension = i % 10 == 0 ? "sce" : i % 2 == 0 ? "map" : "txt";
    std::snprintf(name, size, "f%06d.%s", i, extension);
}

static double milliseconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

int main()
{
    const char* temp = std::getenv("TMPDIR");
    char folder[PATH_MAX];
    std::snprintf(folder, sizeof folder, "%s/picker_bench.XXXXXX", temp && *temp ? temp : "/tmp");
    if (mkdtemp(folder) == nullptr || chdir(folder) != 0) {
        std::perror(folder);
        return 1;
    }
    std::vector<int> numbers = shuffled_numbers();
    auto made = std::chrono::steady_clock::now();
    for (int i : numbers) {
        char name[16];
        file_name(i, name, sizeof name);
        int fd = open(name, O_CREAT | O_WRONLY | O_EXCL, 0600);
        if (fd < 0) {
            std::perror(name);
            return 1;
        }
        close(fd);
    }
    std::printf("made %d files in %s (%.0f ms)\n", FILES, folder, milliseconds_since(made));

    set_video_mode(3);
    std::vector<double> times;
    for (int run = 0; run <= RUNS; ++run) {
        auto start = std::chrono::steady_clock::now();
        int result = pick_file(&file_window, "*.sce");
        double elapsed = milliseconds_since(start);
        if (result != 0) {
            std::fprintf(stderr, "pick_file found nothing\n");
            return 1;
        }
        // The first run meets a cold directory cache; it is shown apart.
        if (run == 0)
            std::printf("pick_file, first run: %.2f ms (chose %s)\n", elapsed, selected_file);
        else
            times.push_back(elapsed);
    }
    std::sort(times.begin(), times.end());
    std::printf("pick_file on %d files, %d matching *.sce: median %.2f ms over %d runs "
                "(fastest %.2f, slowest %.2f); goal under 50 ms\n",
                FILES, FILES / 10, times[times.size() / 2], RUNS, times.front(), times.back());
    console_end();

    for (int i : numbers) {
        char name[16];
        file_name(i, name, sizeof name);
        unlink(name);
    }
    if (chdir("/") != 0 || rmdir(folder) != 0)
        std::perror(folder);
    return 0;
}
