#include "tests/controls/fixture_dir.h"

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

void InFixtureDir::SetUp()
{
    char current[PATH_MAX];
    ASSERT_NE(getcwd(current, sizeof current), nullptr);
    previous = current;
    std::string pattern = std::filesystem::temp_directory_path() / "picker_fixture.XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    path = pattern;
    ASSERT_EQ(chdir(path.c_str()), 0);
}

void InFixtureDir::TearDown()
{
    ASSERT_EQ(chdir(previous.c_str()), 0);
    if (!path.empty())
        std::filesystem::remove_all(path);
}

void make_entries(const std::vector<std::string>& entries)
{
    for (const std::string& entry : entries) {
        size_t arrow = entry.find("->");
        if (arrow != std::string::npos) {
            ASSERT_EQ(symlink(entry.substr(arrow + 2).c_str(), entry.substr(0, arrow).c_str()), 0)
                << entry;
        } else if (entry.back() == '/') {
            ASSERT_EQ(mkdir(entry.substr(0, entry.size() - 1).c_str(), 0700), 0) << entry;
        } else {
            int fd = open(entry.c_str(), O_CREAT | O_WRONLY | O_EXCL, 0600);
            ASSERT_GE(fd, 0) << entry;
            close(fd);
        }
    }
}

void enter_subdirectory(const std::string& name)
{
    ASSERT_EQ(mkdir(name.c_str(), 0700), 0);
    ASSERT_EQ(chdir(name.c_str()), 0);
}
