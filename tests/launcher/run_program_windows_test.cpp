// The program start on Windows, for real: each test works in a fresh
// temporary folder holding copies of child_report, which writes down what it
// was given, under the names the case needs, with PATH set as the case says.
// Where only the look-up matters, empty files stand in.
#include "launcher/run_program.h"
#include <varn/testing/scripted_device.h>
#include "tests/controls/fixture_dir.h"
#include "tests/launcher/child_report.h"
#include "tests/launcher/look_up_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>
#include <windows.h>

using namespace varn;

namespace fs = std::filesystem;

namespace {

std::wstring wide(const std::string& utf8)
{
    return disk_path(utf8).wstring();
}

std::string utf8_of(const fs::path& path)
{
    std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Sets an environment variable of the process, as the program start and
// its children see it; a null value removes it.
void set_variable(const wchar_t* name, const char* value)
{
    SetEnvironmentVariableW(name, value ? wide(value).c_str() : nullptr);
}

// child_report, built beside this test's own program.
fs::path child_report_program()
{
    wchar_t self[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    return fs::path(std::wstring(self, length)).parent_path() / CHILD_REPORT_NAME;
}

class ProgramStart : public ::testing::Test {
protected:
    fs::path home;  // the current directory before the test
    fs::path dir;   // the test's own directory, current during the test
    std::wstring saved_path;
    bool had_path = false;

    void SetUp() override
    {
        scripted.releases = 0;
        scripted.reclaims = 0;
        home = fs::current_path();
        dir = make_temporary_directory("run_program");
        fs::current_path(dir);
        wchar_t value[32768];
        DWORD length = GetEnvironmentVariableW(L"PATH", value, 32768);
        had_path = length > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
        saved_path.assign(value, length);
        set_variable(L"CHILD_REPORT", "report");
    }

    void TearDown() override
    {
        fs::current_path(home);
        fs::remove_all(dir);
        SetEnvironmentVariableW(L"PATH", had_path ? saved_path.c_str() : nullptr);
        set_variable(L"CHILD_REPORT", nullptr);
        set_variable(L"CHILD_EXIT", nullptr);
    }

    // Empties the test's directory, for the next case of a table.
    void fresh_directory()
    {
        fs::current_path(home);
        fs::remove_all(dir);
        fs::create_directory(dir);
        fs::current_path(dir);
        scripted.releases = 0;
        scripted.reclaims = 0;
    }

    // A copy of child_report at each path (UTF-8), its folders made.
    static void put_programs(const std::vector<std::string>& paths)
    {
        for (const std::string& path : paths) {
            fs::path file = disk_path(path);
            if (file.has_parent_path())
                fs::create_directories(file.parent_path());
            fs::copy_file(child_report_program(), file);
        }
    }

    // The report's lines that start with key and a blank, without them.
    std::vector<std::string> reported(const std::string& key) const
    {
        return report_values(dir / "report", key);
    }
};

// ---------------------------------------------------------------- look-up

struct LookUpCase {
    const char* what;
    std::vector<std::string> entries;  // as make_entries takes them
    const char* path_variable;         // UTF-8; nullptr: PATH unset
    const char* name;                  // code page 437
    const char* expected;              // code page 437; nullptr: not found
};

TEST_F(ProgramStart, FindsTheFirstFolderThatHoldsTheProgram)
{
    const LookUpCase cases[] = {
        {"current folder before PATH", {"varn.exe", "bin/", "bin/varn.exe"},
         "bin", "varn.exe", ".\\varn.exe"},
        {"PATH only, second entry", {"one/", "two/", "two/varn.exe"},
         "one;two", "varn.exe", "two\\varn.exe"},
        {"PATH in order", {"one/", "one/varn.exe", "two/", "two/varn.exe"},
         "two;one", "varn.exe", "two\\varn.exe"},
        {"nowhere", {"one/", "one/mapgen.exe"},
         "one", "varn.exe", nullptr},
        {"no PATH: the current folder only", {"bin/", "bin/varn.exe"},
         nullptr, "varn.exe", nullptr},
        {"empty entries do not end the list", {"bin/", "bin/varn.exe"},
         ";;bin;", "varn.exe", "bin\\varn.exe"},
        {"an entry ending in a separator gets no second one", {"bin/", "bin/varn.exe"},
         "C:\\nonexistent;BIN_ABSOLUTE\\", "varn.exe", "BIN_ABSOLUTE\\varn.exe"},
        {"forward slashes as the entry has them", {"bin/", "bin/varn.exe"},
         "bin/", "varn.exe", "bin/varn.exe"},
        {"a directory of that name is passed over", {"varn.exe/", "bin/", "bin/varn.exe"},
         "bin", "varn.exe", "bin\\varn.exe"},
        {"case is the file system's: the name as given", {"VARN.EXE"},
         "", "varn.exe", ".\\varn.exe"},
        {"code page 437 name found by its UTF-16", {"café.exe"},
         "", "caf\x82.exe", ".\\caf\x82.exe"},
        {"a folder without a code page 437 name cannot be given", {"日本/", "日本/varn.exe"},
         "日本", "varn.exe", nullptr},
        {"a name is not a pattern", {"varn.exe.bak", "varn.ex"},
         "", "varn.exe", nullptr},
        {"nor a wildcard", {"varn.exe"},
         "", "varn.*", nullptr},
        {"empty name", {"varn.exe"},
         "", "", nullptr},
    };
    const std::string absolute_bin = utf8_of(dir / "bin");
    for (const LookUpCase& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_directory();
        make_entries(c.entries);
        std::string path_variable = with_absolute_bin(c.path_variable, absolute_bin);
        set_variable(L"PATH", c.path_variable ? path_variable.c_str() : nullptr);
        expect_found_at(c.name, c.expected, absolute_bin);
    }
}

TEST_F(ProgramStart, TheCapacityGivenIsTheLimit)
{
    // ".\varn.exe" takes 11 bytes with the NUL.
    make_entries({"varn.exe"});
    set_variable(L"PATH", nullptr);
    char exact[11];
    EXPECT_EQ(find_program("varn.exe", exact, 11), 0);
    EXPECT_STREQ(exact, ".\\varn.exe");
    char short_by_one[10];
    EXPECT_EQ(find_program("varn.exe", short_by_one, 10), -1);
}

// ------------------------------------------------------------------- runs

struct RunCase {
    const char* what;
    std::vector<std::string> programs;  // copies of child_report
    std::vector<std::string> others;    // as make_entries takes them
    const char* path_variable;
    const char* exit_code;  // CHILD_EXIT; nullptr: 0
    int expected;           // run_program's result
    const char* ran;        // the program that ran; nullptr: none
    int handovers;          // console_release and console_reclaim calls, each
};

TEST_F(ProgramStart, RunsTheProgramFoundAndReportsHowItEnded)
{
    const RunCase cases[] = {
        {"current folder before PATH", {"varn.exe", "bin/varn.exe"}, {}, "bin", nullptr, 0, "varn.exe", 1},
        {"along PATH", {"bin/varn.exe"}, {"one/"}, "one;bin", nullptr, 0, "bin/varn.exe", 1},
        {"a directory of that name is not a program", {"bin/varn.exe"}, {"varn.exe/"}, "bin", nullptr, 0,
         "bin/varn.exe", 1},
        {"a folder without a code page 437 name still runs", {"日本/varn.exe"}, {}, "日本", nullptr, 0,
         "日本/varn.exe", 1},
        {"not found", {"bin/mapgen.exe"}, {}, "bin", nullptr, -1, nullptr, 0},
        {"no program: fails, PATH not tried", {"bin/varn.exe"}, {"varn.exe"}, "bin", nullptr, -1, nullptr, 1},
        {"exit code 3", {"varn.exe"}, {}, "", "3", 3, "varn.exe", 1},
        {"exit code 255", {"varn.exe"}, {}, "", "255", 255, "varn.exe", 1},
        {"exit codes past a byte as they are", {"varn.exe"}, {}, "", "70000", 70000, "varn.exe", 1},
        {"a crash's status, its top bit cleared", {"varn.exe"}, {}, "", "0xC0000005", 0x40000005, "varn.exe", 1},
        {"an exit with -1 is no failure to start", {"varn.exe"}, {}, "", "0xFFFFFFFF", 0x7FFFFFFF, "varn.exe", 1},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_directory();
        make_entries(c.others);
        put_programs(c.programs);
        set_variable(L"PATH", c.path_variable);
        set_variable(L"CHILD_EXIT", c.exit_code);
        EXPECT_EQ(run_program("varn.exe", "s", "a.sce"), c.expected);
        std::vector<std::string> self = reported("self");
        if (c.ran == nullptr) {
            EXPECT_EQ(self, std::vector<std::string>{});
        } else {
            ASSERT_EQ(self.size(), 1u);
            EXPECT_TRUE(fs::equivalent(disk_path(self[0]), dir / disk_path(c.ran))) << self[0];
        }
        fs::remove(dir / "report");
        // The console is handed over and taken back once whenever a start
        // was tried, a failed one included; never when nothing was found.
        EXPECT_EQ(scripted.releases, c.handovers);
        EXPECT_EQ(scripted.reclaims, c.handovers);
    }
}

struct ArgvCase {
    const char* what;
    const char* file;  // the program's file name (UTF-8)
    const char* name;  // as the action passes it (code page 437)
    const char* arg1;
    const char* arg2;
    std::vector<std::string> argv;  // as the child's C runtime gives it (UTF-8)
};

TEST_F(ProgramStart, TheCommandLineGivesBackEachArgumentAsItWas)
{
    const char* awkward = " my map; %PATH% \"q\" 'x' ^& | & > out *.sce ";
    const ArgvCase cases[] = {
        {"no arguments", "mapgen.exe", "mapgen.exe", nullptr, nullptr, {"mapgen.exe"}},
        {"plain", "varn.exe", "varn.exe", "g", "oldgame.gme", {"varn.exe", "g", "oldgame.gme"}},
        {"blanks and a tab", "varn.exe", "varn.exe", "my map.sce", "a\tb", {"varn.exe", "my map.sce", "a\tb"}},
        {"empty argument kept", "varn.exe", "varn.exe", "", "x", {"varn.exe", "", "x"}},
        {"a quote inside", "varn.exe", "varn.exe", "say \"hi\"", "\"", {"varn.exe", "say \"hi\"", "\""}},
        {"backslashes before a quote", "varn.exe", "varn.exe", R"(a\"b)", R"(a\\\"b)",
         {"varn.exe", R"(a\"b)", R"(a\\\"b)"}},
        {"backslashes at the end", "varn.exe", "varn.exe", R"(dir\)", R"(dir\\)", {"varn.exe", R"(dir\)", R"(dir\\)"}},
        {"a trailing backslash with blanks", "varn.exe", "varn.exe", R"(my dir\)", R"(a b\\)",
         {"varn.exe", R"(my dir\)", R"(a b\\)"}},
        {"backslashes elsewhere as they are", "varn.exe", "varn.exe", R"(\\server\share)", R"(a\\b\ c)",
         {"varn.exe", R"(\\server\share)", R"(a\\b\ c)"}},
        {"shell characters, never a shell's", "varn.exe", "varn.exe", "s", awkward, {"varn.exe", "s", awkward}},
        {"code page 437 letters", "varn.exe", "varn.exe", "n", "caf\x82.map", {"varn.exe", "n", "café.map"}},
        {"a null first argument ends the list", "varn.exe", "varn.exe", nullptr, "x", {"varn.exe"}},
        {"argv[0] as written, not as found", "VARN.EXE", "varn.exe", "s", "A.SCE", {"varn.exe", "s", "A.SCE"}},
        {"code page 437 program name", "été.exe", "\x82t\x82.exe", nullptr, nullptr, {"été.exe"}},
        {"a program name with a blank", "my game.exe", "my game.exe", "x", nullptr, {"my game.exe", "x"}},
    };
    for (const ArgvCase& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_directory();
        put_programs({c.file});
        EXPECT_EQ(run_program(c.name, c.arg1, c.arg2), 0);
        EXPECT_EQ(reported("arg"), c.argv);
        // A screen on the toolkit reads the wide command line the same way.
        EXPECT_EQ(reported("toolkit"), c.argv);
        EXPECT_FALSE(fs::exists("out"));
    }
}

// A game not built on the toolkit reads its arguments in the ANSI code page:
// a picked file whose name that code page lacks goes as a name it has (the
// 8.3 short name) of the same file; every other argument as it was.
TEST_F(ProgramStart, AFileNameTheAnsiCodePageLacksGoesAsOneItHas)
{
    struct Case {
        const char* file;  // UTF-8; nullptr: no such file
        const char* name;  // code page 437, as picked
        const char* long_name;  // UTF-8
    };
    const Case cases[] = {
        {"Café.sce", "Caf\x82.sce", "Café.sce"},
        {"Ωmega.sce", "\xEAmega.sce", "Ωmega.sce"},
        {"naïve.sce", "na\x8Bve.sce", "naïve.sce"},
        {nullptr, "\xEAther.sce", "Ωther.sce"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.long_name);
        fresh_directory();
        put_programs({"varn.exe"});
        if (c.file != nullptr)
            make_entries({c.file});
        EXPECT_EQ(run_program("varn.exe", "s", c.name), 0);
        std::vector<std::string> args = reported("arg");
        ASSERT_EQ(args.size(), 3u);
        EXPECT_EQ(args[1], "s");
        std::wstring given = wide(args[2]);
        BOOL lacking = TRUE;
        char narrow[MAX_PATH];
        ASSERT_NE(WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, given.c_str(), -1, narrow, MAX_PATH, nullptr,
                                      &lacking), 0);
        if (c.file == nullptr) {
            EXPECT_EQ(args[2], c.long_name);
            continue;
        }
        EXPECT_FALSE(lacking) << args[2];
        wchar_t found[MAX_PATH];
        DWORD got = GetLongPathNameW(given.c_str(), found, MAX_PATH);
        ASSERT_GT(got, 0u) << args[2];
        EXPECT_EQ(std::wstring(found, got), wide(c.long_name)) << args[2];
    }
}

TEST_F(ProgramStart, ACommandLineLongerThanTheSystemTakesStartsNothing)
{
    put_programs({"varn.exe"});
    std::string fits(32000, 'x');
    EXPECT_EQ(run_program("varn.exe", fits.c_str()), 0);
    EXPECT_EQ(reported("arg").size(), 2u);
    fs::remove("report");
    std::string too_long(32767, 'x');
    EXPECT_EQ(run_program("varn.exe", too_long.c_str()), -1);
    EXPECT_FALSE(fs::exists("report"));
    EXPECT_EQ(scripted.releases, 1);
}

TEST_F(ProgramStart, ChildGetsTheLauncherStandardHandles)
{
    // Under a test runner they are pipes or files, passed on as copies; on
    // a console, the console's own.
    put_programs({"varn.exe"});
    EXPECT_EQ(run_program("varn.exe"), 0);
    EXPECT_EQ(reported("std"), std::vector<std::string>{standard_kinds()});
}

TEST_F(ProgramStart, ChildInheritsEnvironmentAndDirectory)
{
    put_programs({"varn.exe"});
    set_variable(L"CHILD_MARK", "from the launcher");
    EXPECT_EQ(run_program("varn.exe"), 0);
    set_variable(L"CHILD_MARK", nullptr);
    EXPECT_EQ(reported("mark"), std::vector<std::string>{"from the launcher"});
    std::vector<std::string> cwd = reported("cwd");
    ASSERT_EQ(cwd.size(), 1u);
    EXPECT_TRUE(fs::equivalent(disk_path(cwd[0]), dir)) << cwd[0];
}

}  // namespace
