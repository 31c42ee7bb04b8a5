#include <varn/controls/dir_search.h>

#include <varn/console/cp437.h>
#include "tests/controls/fixture_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#endif

using namespace varn;

// Every name a search delivers, in order, and what find_first returned.
struct Found {
    int first;
    std::vector<std::string> names;
};

static Found search(const char* pattern)
{
    FindRecord record;
    Found found{find_first(pattern, 0, &record), {}};
    for (int result = found.first; result == 0; result = find_next(&record))
        found.names.emplace_back(record.name);
    return found;
}

struct SearchCase {
    const char* label;
    std::vector<std::string> entries;  // as make_entries takes them
    const char* pattern;               // code page 437
    std::vector<std::string> expected; // code page 437, in order
};

// Windows keeps one name of those that differ only in case, and holds no
// symbolic link, control character or byte that is not UTF-8 in a name
// made here: those cases are POSIX's, and Windows has its own of the same
// rules.
static const SearchCase search_cases[] = {
#ifndef _WIN32
    {"letters match regardless of case and names keep theirs",
     {"FOO.SCE", "foo.sce", "Foo.Sce", "bar.scx", "sce", "ab.sc"},
     "*.sce",
     {"FOO.SCE", "Foo.Sce", "foo.sce"}},
    {"an upper-case pattern finds the same",
     {"FOO.SCE", "foo.sce", "Foo.Sce", "bar.scx"},
     "*.SCE",
     {"FOO.SCE", "Foo.Sce", "foo.sce"}},
    {"a link counts when it leads to a regular file",
     {"target.map", "d/", "link.sce->target.map", "dead.sce->missing.map", "dirlink.sce->d"},
     "*.sce",
     {"link.sce"}},
#else
    {"letters match regardless of case and names keep theirs",
     {"FOO.SCE", "bar.Sce", "Baz.sCe", "bar.scx", "sce", "ab.sc"},
     "*.sce",
     {"bar.Sce", "Baz.sCe", "FOO.SCE"}},
    {"an upper-case pattern finds the same",
     {"FOO.SCE", "bar.Sce", "Baz.sCe", "bar.scx"},
     "*.SCE",
     {"bar.Sce", "Baz.sCe", "FOO.SCE"}},
    {"no hidden or system files, as the system's own search for normal files",
     {"secret.sce!h", "system.sce!s", "shown.sce"},
     "*.sce",
     {"shown.sce"}},
    {"characters beyond the code page, beyond UTF-16's one unit too, are skipped",
     {"\u20ac.sce", "a\U0001F600.sce", "\u0100.sce", "ok.sce"},
     "*.sce",
     {"ok.sce"}},
#endif
    {"no directories, no dot-files",
     {"d.sce/", ".hidden.sce", ".sce", "real.sce"},
     "*.sce",
     {"real.sce"}},
    {"only names of the 8.3 form",
     {"eightchr.sce", "ninechars.sce", "a.b.sce", "long.scee", "x.sc", "noext",
#ifndef _WIN32
      "trail.",  // Windows drops a name's trailing dot
#endif
     },
     "*.*",
     {"eightchr.sce", "noext", "x.sc"}},
    {"names convert to code page 437 or are skipped",
     {"café.sce", "éééééééé.sce", "ééééééééé.sce", "日本.sce",
#ifndef _WIN32
      "tab\t.sce", "\xff.sce",
#endif
     },
     "*.sce",
     {"caf\x82.sce", "\x82\x82\x82\x82\x82\x82\x82\x82.sce"}},
    {"no name whose code page 437 form holds a control byte (0x01-0x1F, 0x7F), a blank is none",
     {"☺.sce", "◙.sce", "←]0;PWN•.sce", "⌂.sce", "a♪.sce", "☼.sce", "▼.sce", "a b.sce", "b.sce"},
     "*.sce",
     {"a b.sce", "b.sce"}},
    {"accented capitals in the pattern match small letters",
     {"café.sce", "cafe.sce"},
     "CAF\x90.SCE",
     {"caf\x82.sce"}},
    {"'*' alone finds names without an extension",
     {"readme", "ab.sc", "abc.sce"},
     "*",
     {"readme"}},
    {"'?' stands for one character or none at the end",
     {"ab.sc", "abc.sce", "abcd.sce", "b.sce"},
     "ab?.sc?",
     {"ab.sc", "abc.sce"}},
    {"what follows '*' in a part is ignored",
     {"abc.sce", "abcd.sce", "b.sce"},
     "a*z.sce",
     {"abc.sce", "abcd.sce"}},
#ifndef _WIN32
    {"sorted regardless of case, then by bytes",
     {"b.sce", "A.sce", "a.sce", "B.SCE", "_x.sce", "a_b.sce", "aab.sce"},
     "*.sce",
     {"_x.sce", "A.sce", "a.sce", "a_b.sce", "aab.sce", "B.SCE", "b.sce"}},
#else
    {"sorted regardless of case",
     {"b.sce", "A.sce", "C.SCE", "_x.sce", "a_b.sce", "aab.sce"},
     "*.sce",
     {"_x.sce", "A.sce", "a_b.sce", "aab.sce", "b.sce", "C.SCE"}},
#endif
    {"no match",
     {"a.map", "sce/"},
     "*.sce",
     {}},
};

TEST_F(InFixtureDir, SearchCases)
{
    int row = 0;
    for (const SearchCase& c : search_cases) {
        SCOPED_TRACE(c.label);
        enter_subdirectory("case" + std::to_string(row++));
        make_entries(c.entries);
        Found found = search(c.pattern);
        EXPECT_EQ(found.first, c.expected.empty() ? FIND_NO_MATCH : 0);
        EXPECT_EQ(found.names, c.expected);
        ASSERT_EQ(chdir(".."), 0);
    }
}

// Every accented capital of the code page folds to its own small letter and
// no other: a pattern with either finds names with either, and a name with a
// neighbouring pair's letter stays out.
TEST_F(InFixtureDir, EveryAccentedPairFoldsToItself)
{
    struct Pair {
        const char* capital;  // UTF-8
        const char* small;
        char capital_cp437;
        char small_cp437;
    };
    static const Pair pairs[] = {{"Ç", "ç", '\x80', '\x87'}, {"Ü", "ü", '\x9a', '\x81'}, {"É", "é", '\x90', '\x82'},
                                 {"Ä", "ä", '\x8e', '\x84'}, {"Å", "å", '\x8f', '\x86'}, {"Æ", "æ", '\x92', '\x91'},
                                 {"Ö", "ö", '\x99', '\x94'}, {"Ñ", "ñ", '\xa5', '\xa4'}};
    constexpr int count = static_cast<int>(sizeof pairs / sizeof pairs[0]);
    for (int i = 0; i < count; ++i) {
        const Pair& pair = pairs[i];
        const Pair& other = pairs[(i + 1) % count];
        SCOPED_TRACE(pair.capital);
        enter_subdirectory("pair" + std::to_string(i));
        make_entries({std::string("a") + pair.small + ".sce", std::string("b") + pair.capital + ".sce",
                      std::string("a") + other.small + ".sce", std::string("b") + other.capital + ".sce"});
        std::string small_name = std::string("a") + pair.small_cp437 + ".sce";
        std::string capital_name = std::string("b") + pair.capital_cp437 + ".sce";
        EXPECT_EQ(search((std::string("A") + pair.capital_cp437 + ".SCE").c_str()).names,
                  std::vector<std::string>{small_name});
        EXPECT_EQ(search((std::string("b") + pair.small_cp437 + ".sce").c_str()).names,
                  std::vector<std::string>{capital_name});
        ASSERT_EQ(chdir(".."), 0);
    }
}

// What the picker hands on is the name on disk: each listed name, converted
// back to UTF-8, is one of the files byte for byte, and none is missing.
TEST_F(InFixtureDir, ListedNamesConvertBackToTheNamesOnDisk)
{
    std::vector<std::string> names = {"café.sce", "ÇüéâÄÅ.sce", "░▒▓│.sce", "αßΓπ.sce", "a b.sce",
                                      "\u00a0x.sce", "½¼¡«.sce", "plain.sce", "UPPER.SCE", "ƒ.sce"};
    make_entries(names);
    Found found = search("*.sce");
    std::vector<std::string> back;
    for (const std::string& name : found.names) {
        char utf8[64];
        ASSERT_GT(cp437_to_utf8(name.c_str(), utf8, sizeof utf8), 0) << name;
        back.emplace_back(utf8);
    }
    std::sort(back.begin(), back.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(back, names);
}

TEST_F(InFixtureDir, ServesTheFirstFiftyInOrder)
{
    std::vector<std::string> names;
    for (int i = 0; i < 120; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "n%03d.sce", i);
        names.push_back(name);
    }
    std::vector<std::string> shuffled = names;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    make_entries(shuffled);

    FindRecord record;
    std::vector<std::string> served;
    for (int result = find_first("*.sce", 0, &record); result == 0; result = find_next(&record))
        served.emplace_back(record.name);
    EXPECT_EQ(served, std::vector<std::string>(names.begin(), names.begin() + FIND_LIMIT));
    EXPECT_EQ(find_next(&record), FIND_NO_MORE);
}

// A folder that may be entered but not listed is made with POSIX modes;
// Wine keeps no access control of its own to make one with.
#ifndef _WIN32
TEST_F(InFixtureDir, UnreadableDirectoryHasNoMatch)
{
    // Searchable but not readable, and searched as an ordinary user, since
    // the super-user reads it anyway.
    make_entries({"locked/", "locked/a.sce"});
    ASSERT_EQ(chmod(path.c_str(), 0711), 0);
    ASSERT_EQ(chmod("locked", 0311), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 && setuid(65534) != 0)
            _exit(3);
        if (chdir("locked") != 0)
            _exit(4);
        FindRecord record;
        _exit(find_first("*.sce", 0, &record) == FIND_NO_MATCH ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(chmod("locked", 0700), 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif
