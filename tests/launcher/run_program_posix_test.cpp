// The program start, for real: each test works in a fresh temporary
// directory holding the stand-in programs it needs, with PATH set as the case
// says. Shell scripts stand in where only the choice of program or the exit
// matters (execv runs them through their #! line); child_report, a compiled
// child, where the exact argv, the environment or the signals matter.
#include "launcher/run_program.h"
#include <varn/testing/scripted_device.h>
#include "tests/launcher/child_report.h"
#include "tests/launcher/look_up_check.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace varn;

namespace fs = std::filesystem;

namespace {

enum class Kind {
    program,      // a #!/bin/sh script, executable
    plain,        // a #!/bin/sh script without execute permission
    no_hash_line, // executable, but shell commands without a #! line
    folder,       // a directory
    link,         // a symbolic link to the program "real"
};

// One thing a test puts in its directory. body: the script's commands.
struct Entry {
    const char* path;
    Kind kind;
    const char* body;
};

Entry program(const char* path, const char* body = nullptr)
{
    return {path, Kind::program, body};
}

Entry folder(const char* path)
{
    return {path, Kind::folder, nullptr};
}

std::string read_text(const fs::path& file)
{
    std::ifstream in(file);
    if (!in)
        return "(none)";
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

volatile sig_atomic_t signal_count[65];

void count_signal(int signal_number)
{
    signal_count[signal_number] = signal_count[signal_number] + 1;
}

// Installs handler for signal_number, without SA_RESTART; returns the old action.
struct sigaction set_action(int signal_number, void (*handler)(int))
{
    struct sigaction action {};
    struct sigaction old {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, &old);
    return old;
}

void (*current_handler(int signal_number))(int)
{
    struct sigaction now {};
    sigaction(signal_number, nullptr, &now);
    return now.sa_handler;
}

class ProgramStart : public ::testing::Test {
protected:
    fs::path home;           // the current directory before the test
    fs::path dir;            // the test's own directory, current during the test
    std::string saved_path;  // PATH before the test
    bool had_path = false;

    // Only the hand-over counters matter here; the rest of the scripted
    // console is never used.
    static void reset_handovers()
    {
        scripted.releases = 0;
        scripted.reclaims = 0;
    }

    void SetUp() override
    {
        reset_handovers();
        for (auto& count : signal_count)
            count = 0;
        home = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "run_program_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        fs::current_path(dir);
        const char* path = std::getenv("PATH");
        had_path = path != nullptr;
        if (had_path)
            saved_path = path;
    }

    void TearDown() override
    {
        fs::current_path(home);
        fs::remove_all(dir);
        if (had_path)
            setenv("PATH", saved_path.c_str(), 1);
        else
            unsetenv("PATH");
    }

    // Empties the test's directory, for the next case of a table.
    void fresh_directory()
    {
        fs::current_path(home);
        fs::remove_all(dir);
        fs::create_directory(dir);
        fs::current_path(dir);
        reset_handovers();
    }

    static void use_path(const char* value)
    {
        if (value == nullptr)
            unsetenv("PATH");
        else
            setenv("PATH", value, 1);
    }

    static void put(const Entry& entry)
    {
        fs::path file = entry.path;
        if (file.has_parent_path())
            fs::create_directories(file.parent_path());
        if (entry.kind == Kind::folder) {
            fs::create_directories(file);
            return;
        }
        if (entry.kind == Kind::link) {
            put(program("real", entry.body));
            fs::create_symlink(fs::absolute("real"), file);
            return;
        }
        std::ofstream out(file);
        if (entry.kind != Kind::no_hash_line)
            out << "#!/bin/sh\n";
        out << (entry.body ? entry.body : "exit 0") << "\n";
        out.close();
        chmod(entry.path, entry.kind == Kind::plain ? 0644 : 0755);
    }

    static void put_all(const std::vector<Entry>& entries)
    {
        for (const Entry& entry : entries)
            put(entry);
    }

    // A copy of child_report under the given file name, reporting to "report".
    static void put_reporter(const char* file)
    {
        fs::copy_file(CHILD_REPORT_PROGRAM, file);
        setenv("CHILD_REPORT", "report", 1);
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
    std::vector<Entry> entries;
    const char* path_variable;  // nullptr: PATH unset
    const char* name;           // code page 437
    const char* expected;       // nullptr: not found
};

TEST_F(ProgramStart, FindsTheFirstDirectoryThatHoldsTheProgram)
{
    const Entry not_executable = {"varn.exe", Kind::plain, nullptr};
    const Entry link = {"varn.exe", Kind::link, nullptr};
    const LookUpCase cases[] = {
        {"current directory before PATH", {program("varn.exe"), program("bin/varn.exe")},
         "bin", "varn.exe", "./varn.exe"},
        {"PATH only, second entry", {folder("one"), program("two/varn.exe")},
         "one:two", "varn.exe", "two/varn.exe"},
        {"PATH in order", {program("one/varn.exe"), program("two/varn.exe")},
         "two:one", "varn.exe", "two/varn.exe"},
        {"nowhere", {program("one/mapgen.exe")},
         "one", "varn.exe", nullptr},
        {"no PATH: the current directory only", {program("bin/varn.exe")},
         nullptr, "varn.exe", nullptr},
        {"no PATH, in the current directory", {program("varn.exe")},
         nullptr, "varn.exe", "./varn.exe"},
        {"an empty PATH is the current directory", {program("bin/varn.exe")},
         "", "varn.exe", nullptr},
        {"empty entries do not end the list", {program("bin/varn.exe")},
         "::bin:", "varn.exe", "bin/varn.exe"},
        {"absolute entry with a trailing slash", {program("bin/varn.exe")},
         "/nonexistent:BIN_ABSOLUTE/", "varn.exe", "BIN_ABSOLUTE//varn.exe"},
        {"a directory of that name is passed over", {folder("varn.exe"), program("bin/varn.exe")},
         "bin", "varn.exe", "bin/varn.exe"},
        {"a file without execute permission is still found", {not_executable, program("bin/varn.exe")},
         "bin", "varn.exe", "./varn.exe"},
        {"a link to a program counts", {link},
         "", "varn.exe", "./varn.exe"},
        {"upper case copy", {program("VARN.EXE")},
         "", "varn.exe", "./VARN.EXE"},
        {"upper case copy along PATH", {program("bin/Varn.Exe")},
         "bin", "varn.exe", "bin/Varn.Exe"},
        {"other case here before exact along PATH", {program("VARN.EXE"), program("bin/varn.exe")},
         "bin", "varn.exe", "./VARN.EXE"},
        {"exact name before other cases", {program("VARN.EXE"), program("varn.exe")},
         "", "varn.exe", "./varn.exe"},
        {"of several cases the smallest by bytes",
         {program("vArN.ExE"), program("Varn.exe"), program("VARN.EXE")},
         "", "varn.exe", "./VARN.EXE"},
        {"a directory in another case is passed over", {folder("VARN.EXE"), program("Varn.Exe")},
         "", "varn.exe", "./Varn.Exe"},
        {"a name is not a pattern", {program("varn.exe.bak"), program("varn.ex")},
         "", "varn.exe", nullptr},
        {"code page 437 name found by its UTF-8", {program("caf\xC3\xA9.exe")},
         "", "caf\x82.exe", "./caf\xC3\xA9.exe"},
        {"only ASCII letters fold", {program("CAF\xC3\x89.EXE")},
         "", "caf\x82.exe", nullptr},
        {"ASCII letters fold around others", {program("CAF\xC3\xA9.EXE")},
         "", "caf\x82.exe", "./CAF\xC3\xA9.EXE"},
        {"empty name", {program("varn.exe")},
         "", "", nullptr},
        {"a folder listed again under other spellings", {program("bin/VARN.EXE"), program("two/varn.exe")},
         "bin:./bin:bin/:BIN_ABSOLUTE:two", "varn.exe", "bin/VARN.EXE"},
        {"the current directory listed again", {program("bin/varn.exe")},
         ".::./:bin", "varn.exe", "bin/varn.exe"},
        {"a link to a folder already searched", {folder("one"), program("two/varn.exe")},
         "one:LINK_TO_ONE:two", "varn.exe", "two/varn.exe"},
    };
    const std::string absolute_bin = (dir / "bin").string();
    for (const LookUpCase& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_directory();
        put_all(c.entries);
        if (fs::exists("one"))
            fs::create_directory_symlink(fs::absolute("one"), "LINK_TO_ONE");
        std::string path_variable = with_absolute_bin(c.path_variable, absolute_bin);
        use_path(c.path_variable ? path_variable.c_str() : nullptr);
        expect_found_at(c.name, c.expected, absolute_bin);
    }
}

TEST_F(ProgramStart, ALongPathOfRepeatedFoldersIsStillSearchedInOrder)
{
    // Each folder is searched once however often it is listed; past the
    // table of folders searched, the ones not noted are searched again.
    struct Case {
        const char* what;
        int folders;  // distinct empty folders, each listed repeats times
        int repeats;
    };
    const Case cases[] = {
        {"one folder ten thousand times", 1, 10000},
        {"more folders than the table holds, each twice", 300, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_directory();
        put(program("last/VARN.EXE"));
        std::string path_variable;
        for (int r = 0; r < c.repeats; ++r) {
            for (int f = 0; f < c.folders; ++f) {
                std::string name = "empty" + std::to_string(f);
                fs::create_directories(name);
                path_variable += name + ":";
            }
        }
        path_variable += "last";
        use_path(path_variable.c_str());
        char path[4096];
        ASSERT_EQ(find_program("varn.exe", path, sizeof path), 0);
        EXPECT_EQ(std::string(path), "last/VARN.EXE");
    }
}

TEST_F(ProgramStart, PassesOverDirectoriesTooLongForThePathBuffer)
{
    put(program("bin/varn.exe"));
    std::string long_entry(5000, 'x');
    char path[4096];
    use_path((long_entry + ":bin").c_str());
    EXPECT_EQ(find_program("varn.exe", path, sizeof path), 0);
    EXPECT_STREQ(path, "bin/varn.exe");
    use_path(("bin/" + long_entry).c_str());
    EXPECT_EQ(find_program("varn.exe", path, sizeof path), -1);

    // The capacity given is the limit, NUL included: "./varn.exe" takes 11.
    put(program("varn.exe"));
    use_path("");
    std::vector<char> exact(11);
    EXPECT_EQ(find_program("varn.exe", exact.data(), 11), 0);
    EXPECT_STREQ(exact.data(), "./varn.exe");
    std::vector<char> short_by_one(10);
    EXPECT_EQ(find_program("varn.exe", short_by_one.data(), 10), -1);
}

// ------------------------------------------------------------------- runs

struct RunCase {
    const char* what;
    std::vector<Entry> entries;
    const char* path_variable;
    int expected;      // run_program's result
    const char* ran;   // what the child wrote to "ran"
    int handovers;     // console_release and console_reclaim calls, each
};

TEST_F(ProgramStart, RunsTheProgramFoundAndReportsHowItEnded)
{
    const Entry here = program("varn.exe", "echo here > ran");
    const Entry along_path = program("bin/varn.exe", "echo path > ran");
    const Entry not_executable = {"varn.exe", Kind::plain, "echo here > ran"};
    const Entry no_hash_line = {"varn.exe", Kind::no_hash_line, "echo here > ran"};
    const RunCase cases[] = {
        {"current directory before PATH", {here, along_path}, "bin", 0, "here\n", 1},
        {"PATH only", {along_path}, "one:bin", 0, "path\n", 1},
        {"upper case copy", {program("VARN.EXE", "echo upper > ran")}, "", 0, "upper\n", 1},
        {"not found", {program("bin/mapgen.exe", "echo mapgen > ran")}, "bin", -1, "(none)", 0},
        {"not executable: fails, PATH not tried", {not_executable, along_path}, "bin", -1, "(none)", 1},
        {"no #! line: fails, never run by a shell", {no_hash_line, along_path}, "bin", -1, "(none)", 1},
        {"directory of that name passed over", {folder("varn.exe"), along_path}, "bin", 0, "path\n", 1},
        {"exit status 3", {program("varn.exe", "echo here > ran; exit 3")}, "", 3, "here\n", 1},
        {"exit status 255", {program("varn.exe", "exit 255")}, "", 255, "(none)", 1},
        {"killed by SIGKILL", {program("varn.exe", "echo here > ran; kill -9 $$")}, "", 256 + 9, "here\n", 1},
        {"killed by SIGTERM", {program("varn.exe", "kill -TERM $$")}, "", 256 + 15, "(none)", 1},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_directory();
        put_all(c.entries);
        use_path(c.path_variable);
        EXPECT_EQ(run_program("varn.exe", "s", "a.sce"), c.expected);
        EXPECT_EQ(read_text("ran"), c.ran);
        // The terminal is handed over and taken back once whenever a start
        // was tried, a failed one included; never when nothing was found.
        EXPECT_EQ(scripted.releases, c.handovers);
        EXPECT_EQ(scripted.reclaims, c.handovers);
    }
}

struct ArgvCase {
    const char* what;
    const char* file;   // the program's file name (UTF-8)
    const char* name;   // as the action passes it (code page 437)
    const char* arg1;
    const char* arg2;
    std::vector<std::string> argv;  // as the child receives it (UTF-8)
};

TEST_F(ProgramStart, GivesEachArgumentAsOneArgvEntry)
{
    const char* awkward = " my map; $HOME \"q\" 'x' `id` | & > out *.sce ";
    const ArgvCase cases[] = {
        {"no arguments", "mapgen.exe",
         "mapgen.exe", nullptr, nullptr, {"mapgen.exe"}},
        {"two arguments", "varn.exe",
         "varn.exe", "g", "oldgame.gme", {"varn.exe", "g", "oldgame.gme"}},
        {"blanks, quotes and shell characters", "varn.exe",
         "varn.exe", "s", awkward, {"varn.exe", "s", awkward}},
        {"code page 437 to UTF-8", "varn.exe",
         "varn.exe", "n", "caf\x82.map", {"varn.exe", "n", "caf\xC3\xA9.map"}},
        {"empty argument kept", "varn.exe",
         "varn.exe", "", "x", {"varn.exe", "", "x"}},
        {"a null first argument ends the list", "varn.exe",
         "varn.exe", nullptr, "x", {"varn.exe"}},
        {"argv[0] as written, not as found", "VARN.EXE",
         "varn.exe", "s", "A.SCE", {"varn.exe", "s", "A.SCE"}},
        {"code page 437 program name", "\xC3\xA9t\xC3\xA9.exe",
         "\x82t\x82.exe", nullptr, nullptr, {"\xC3\xA9t\xC3\xA9.exe"}},
    };
    for (const ArgvCase& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_directory();
        put_reporter(c.file);
        EXPECT_EQ(run_program(c.name, c.arg1, c.arg2), 0);
        EXPECT_EQ(reported("arg"), c.argv);
        EXPECT_FALSE(fs::exists("out"));
    }
}

TEST_F(ProgramStart, ChildInheritsEnvironmentAndDirectory)
{
    put_reporter("varn.exe");
    setenv("CHILD_MARK", "from the launcher", 1);
    EXPECT_EQ(run_program("varn.exe"), 0);
    unsetenv("CHILD_MARK");
    EXPECT_EQ(reported("mark"), std::vector<std::string>{"from the launcher"});
    EXPECT_EQ(reported("cwd"), std::vector<std::string>{fs::current_path().string()});
}

// ---------------------------------------------------------------- signals

TEST_F(ProgramStart, ChildStartsWithDefaultSignalsAndNoneBlocked)
{
    put_reporter("varn.exe");
    struct sigaction old_pipe = set_action(SIGPIPE, SIG_IGN);
    struct sigaction old_hup = set_action(SIGHUP, SIG_IGN);
    struct sigaction old_term = set_action(SIGTERM, SIG_IGN);
    struct sigaction old_winch = set_action(SIGWINCH, count_signal);
    struct sigaction old_tstp = set_action(SIGTSTP, count_signal);
    sigset_t block, old_mask;
    sigemptyset(&block);
    sigaddset(&block, SIGUSR1);
    sigaddset(&block, SIGWINCH);
    sigprocmask(SIG_BLOCK, &block, &old_mask);

    EXPECT_EQ(run_program("varn.exe"), 0);

    sigset_t mask_after;
    sigprocmask(SIG_SETMASK, &old_mask, &mask_after);
    sigaction(SIGPIPE, &old_pipe, nullptr);
    sigaction(SIGHUP, &old_hup, nullptr);
    sigaction(SIGTERM, &old_term, nullptr);
    sigaction(SIGWINCH, &old_winch, nullptr);
    sigaction(SIGTSTP, &old_tstp, nullptr);
    EXPECT_EQ(reported("not-default"), std::vector<std::string>{});
    EXPECT_EQ(reported("blocked"), std::vector<std::string>{});
    EXPECT_EQ(reported("own-group"), std::vector<std::string>{"yes"}) << "a job of its own";
    EXPECT_EQ(sigismember(&mask_after, SIGUSR1), 1) << "the launcher's own mask is left alone";
}

TEST_F(ProgramStart, LauncherIgnoresInterruptAndQuitWhileTheChildRuns)
{
    put(program("varn.exe", "kill -INT $PPID; kill -QUIT $PPID; exit 4"));
    struct sigaction old_int = set_action(SIGINT, count_signal);
    struct sigaction old_quit = set_action(SIGQUIT, count_signal);

    EXPECT_EQ(run_program("varn.exe"), 4);
    EXPECT_EQ(signal_count[SIGINT], 0);
    EXPECT_EQ(signal_count[SIGQUIT], 0);
    // Afterwards the launcher's own handlers are back and working.
    EXPECT_EQ(current_handler(SIGINT), count_signal);
    EXPECT_EQ(current_handler(SIGQUIT), count_signal);
    raise(SIGINT);
    EXPECT_EQ(signal_count[SIGINT], 1);

    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
}

TEST_F(ProgramStart, LauncherIgnoresStopsSentToItWhileTheChildRuns)
{
    // Ctrl-Z reaches the child's group; a stop signal reaching the launcher
    // meanwhile came from outside and would stop it alone, the child keeping
    // the terminal. The launcher stops with a stopped child by its own call.
    if (!fs::exists("/proc/self/status"))
        GTEST_SKIP() << "no /proc to read the launcher's dispositions from";
    // The child copies the launcher's ignored and caught signal masks.
    put(program("varn.exe",
                "while read key value; do case $key in SigIgn:|SigCgt:) echo $key $value;; esac; "
                "done < /proc/$PPID/status > status; exit 3"));
    struct sigaction old_tstp = set_action(SIGTSTP, count_signal);
    struct sigaction old_ttin = set_action(SIGTTIN, count_signal);
    // An ignored SIGCHLD would make the kernel discard the status.
    struct sigaction old_chld = set_action(SIGCHLD, SIG_IGN);

    EXPECT_EQ(run_program("varn.exe"), 3);
    EXPECT_EQ(current_handler(SIGTSTP), count_signal);
    EXPECT_EQ(current_handler(SIGTTIN), count_signal);
    EXPECT_EQ(current_handler(SIGCHLD), SIG_IGN);
    sigaction(SIGTSTP, &old_tstp, nullptr);
    sigaction(SIGTTIN, &old_ttin, nullptr);
    sigaction(SIGCHLD, &old_chld, nullptr);

    unsigned long long ignored = 0, caught = 0;
    std::istringstream lines(read_text("status"));
    for (std::string key, value; lines >> key >> value;)
        (key == "SigIgn:" ? ignored : caught) = std::stoull(value, nullptr, 16);
    auto bit = [](int signal_number) { return 1ULL << (signal_number - 1); };
    EXPECT_NE(ignored & bit(SIGINT), 0u);
    EXPECT_NE(ignored & bit(SIGQUIT), 0u);
    for (int stop : {SIGTSTP, SIGTTIN, SIGTTOU})
        EXPECT_NE(ignored & bit(stop), 0u) << "stop " << stop << " ignored";
    EXPECT_EQ((ignored | caught) & bit(SIGCHLD), 0u) << "SIGCHLD at its default";
}

TEST_F(ProgramStart, AChildThatStopsIsContinuedAfterTheLauncherStopsWithIt)
{
    // The device's stop is the scripted one here: it counts, and returns as
    // a stopped launcher returns once continued.
    const char* stops[] = {"STOP", "TSTP", "TTIN", "TTOU"};
    for (const char* stop : stops) {
        SCOPED_TRACE(stop);
        fresh_directory();
        scripted.stops = 0;
        put(program("varn.exe", (std::string("kill -") + stop + " $$; kill -" + stop + " $$; exit 6").c_str()));
        EXPECT_EQ(run_program("varn.exe"), 6);
        EXPECT_EQ(scripted.stops, 2);
        EXPECT_EQ(scripted.reclaims, 1);
    }
}

TEST_F(ProgramStart, SignalsThatOnlyRecordDoNotCutTheWaitShort)
{
    // As the console's device records a resize or a SIGCONT: a handler
    // without SA_RESTART, so the wait is interrupted and must be made again.
    put(program("varn.exe", "kill -USR1 $PPID; sleep 0.2; kill -USR1 $PPID; sleep 0.2; exit 5"));
    struct sigaction old_usr1 = set_action(SIGUSR1, count_signal);
    EXPECT_EQ(run_program("varn.exe"), 5);
    EXPECT_EQ(signal_count[SIGUSR1], 2);
    sigaction(SIGUSR1, &old_usr1, nullptr);
}

}  // namespace
