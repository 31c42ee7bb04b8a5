// The main menu and the game actions on the scripted console, with the
// program start replaced by the recorder: which programs start, in which
// order, with which arguments, and what the screen shows at each step. Each
// test works in a fresh temporary directory holding the scenario and map
// files it needs; the file picker searches it for real.
#include "launcher/launcher.h"

#include <varn/console/console.h>
#include <varn/controls/file_picker.h>
#include <varn/testing/window_fixture.h>
#include "tests/controls/fixture_dir.h"
#include "tests/launcher/program_recorder.h"
#include <varn/window/keys.h>
#include <varn/window/window.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace varn;

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------
// Screens: a cell array read back as rows of text and of attributes, and
// expected screens built cell by cell.

using Cells = std::vector<unsigned char>;  // SCREEN_BYTES, as ScreenBuffer

// Compares every row, text and attributes, naming the screen and the row.
void expect_screen(const unsigned char* actual, const Cells& expected, const std::string& label)
{
    for (int r = 0; r < SCREEN_ROWS; ++r) {
        EXPECT_EQ(row_text(r, 0, 80, actual), row_text(r, 0, 80, expected.data())) << label << ", row " << r;
        EXPECT_EQ(row_attrs(r, 0, 80, actual), row_attrs(r, 0, 80, expected.data()))
            << label << ", attributes of row " << r;
    }
}

void put(Cells& cells, int column, int row, const char* text, unsigned char attr)
{
    for (int i = 0; text[i] != '\0'; ++i) {
        cells[static_cast<size_t>((row * 80 + column + i) * 2)] = static_cast<unsigned char>(text[i]);
        cells[static_cast<size_t>((row * 80 + column + i) * 2 + 1)] = attr;
    }
}

void paint(Cells& cells, int column, int row, int width, unsigned char attr)
{
    for (int c = column; c < column + width; ++c)
        cells[static_cast<size_t>((row * 80 + c) * 2 + 1)] = attr;
}

Cells blank_screen()
{
    Cells cells(SCREEN_BYTES);
    for (int i = 0; i < SCREEN_BYTES; i += 2) {
        cells[static_cast<size_t>(i)] = ' ';
        cells[static_cast<size_t>(i + 1)] = 0x07;
    }
    return cells;
}

// A single-line frame with its interior blank, all in attr.
void framed_box(Cells& cells, int left, int top, int width, int height, unsigned char attr)
{
    for (int r = top; r < top + height; ++r) {
        std::string line(static_cast<size_t>(width), ' ');
        bool edge = r == top || r == top + height - 1;
        if (edge)
            line.assign(static_cast<size_t>(width), '\xC4');
        line.front() = r == top ? '\xDA' : r == top + height - 1 ? '\xC0' : '\xB3';
        line.back() = r == top ? '\xBF' : r == top + height - 1 ? '\xD9' : '\xB3';
        put(cells, left, r, line.c_str(), attr);
    }
}

constexpr int BAR_NONE = -1;

// The title screen checked cell by cell. The letters of the title art and the
// wording of the credits are free; where they stand, which characters the art
// is made of and every colour are not. bar_row: the screen row under the
// highlight bar, or BAR_NONE.
void expect_title_screen(const unsigned char* actual, int bar_row, const std::string& label)
{
    SCOPED_TRACE(label);
    auto ch = [&](int c, int r) { return actual[(r * 80 + c) * 2]; };

    static const unsigned char ART_CHARACTERS[] = {' ',  0xC9, 0xCD, 0xBB, 0xBA, 0xCC,
                                                   0xB9, 0xC8, 0xBC, 0xCB, 0xCA, 0xD0};
    for (int r = 0; r < 5; ++r) {
        int drawn = 0;
        for (int c = 0; c < 74; ++c) {
            unsigned char k = ch(c, r);
            EXPECT_NE(std::memchr(ART_CHARACTERS, k, sizeof ART_CHARACTERS), nullptr)
                << "art character " << int(k) << " at column " << c << ", row " << r;
            EXPECT_TRUE(c >= 5 || k == ' ') << "art row " << r << " starts with five blanks";
            drawn += k != ' ';
        }
        EXPECT_GT(drawn, 0) << "art row " << r << " is empty";
    }
    for (int r = 23; r < 25; ++r) {
        EXPECT_NE(ch(0, r), ' ') << "credit line " << r << " starts at column 0";
        for (int c = 0; c < 80; ++c)
            EXPECT_TRUE(ch(c, r) >= 0x20 && ch(c, r) < 0x7F)
                << "credit character at column " << c << ", row " << r;
    }

    Cells expected = blank_screen();
    // The free parts, copied once checked above.
    for (int r : {0, 1, 2, 3, 4, 23, 24})
        for (int c = 0; c < (r < 5 ? 74 : 80); ++c)
            expected[static_cast<size_t>((r * 80 + c) * 2)] = ch(c, r);
    for (int r = 0; r < 5; ++r)
        paint(expected, 0, r, 74, 0x0C);
    paint(expected, 0, 23, 80, 0x0F);
    paint(expected, 0, 24, 80, 0x0E);

    framed_box(expected, 24, 8, 32, 13, 0x1F);
    put(expected, 26, 10, "BEGIN NEW GAME", 0x1F);
    put(expected, 26, 12, "PLAY SCENARIO", 0x1F);
    put(expected, 26, 14, "CONTINUE SAVED GAME", 0x1F);
    put(expected, 26, 16, "DESIGN MAP", 0x1F);
    put(expected, 26, 18, "QUIT", 0x1F);
    if (bar_row != BAR_NONE)
        paint(expected, 25, bar_row, 30, 0x4F);
    expect_screen(actual, expected, label);
}

// The missing-program screen: three lines at column 0 in 0x07.
Cells missing_program_screen()
{
    Cells cells = blank_screen();
    put(cells, 0, 1, "UNABLE TO FIND OR LOAD PROGRAM", 0x07);
    put(cells, 0, 2, "PLEASE INSERT COORECT DISK BEFORE TRYING AGAIN", 0x07);
    put(cells, 0, 5, "Press any key", 0x07);
    return cells;
}

// The insert-disk prompt: the title bar on rows 0-2 in 0x0E, the file window
// framed at columns 9-70, rows 4-16 in 0x1F, the prompt on its interior rows
// 0 and 3.
Cells insert_disk_screen(const char* title, const char* prompt)
{
    Cells cells = blank_screen();
    framed_box(cells, 0, 0, 80, 3, 0x0E);
    put(cells, 1 + (78 - static_cast<int>(std::strlen(title))) / 2, 1, title, 0x0E);
    framed_box(cells, 9, 4, 62, 13, 0x1F);
    put(cells, 10, 5, prompt, 0x1F);
    put(cells, 10, 8, "press any key", 0x1F);
    return cells;
}

// ---------------------------------------------------------------------------
// Running the menu

// Each key after a pause, as a person presses the next key once the screen
// is up.
std::vector<int> typed(std::initializer_list<std::vector<int>> groups)
{
    std::vector<int> script;
    for (const std::vector<int>& keys : groups)
        for (int key : keys) {
            script.push_back(SCRIPT_WAIT);
            script.push_back(key);
        }
    return script;
}

std::vector<int> downs(int count)
{
    return std::vector<int>(static_cast<size_t>(count), KEY_DOWN);
}

// A fresh console (screen, keys, windows), recorder and picker; the cursor
// visible, as the terminal has it before the launcher hides it.
void fresh_launcher()
{
    windows_reset();
    recorder_reset();
    std::memset(selected_file, 0, sizeof selected_file);
    set_video_mode(3);
    cursor_shape = CHILD_CURSOR;
}

// Runs the menu loop on the script; true when it is still waiting for a key
// once the script is used up, false when it returned (QUIT).
ScriptRun run_menu(const std::vector<int>& script)
{
    script_key_array(script.data(), static_cast<int>(script.size()));
    return run_until_wait(run_main_menu);
}

void make_files(const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        std::ofstream(name).put('x');
}

bool cursor_hidden(CursorShape shape)
{
    return shape.start == 0x1F && shape.end == 0x1F;
}

// One program start as a test expects it.
struct Start {
    std::string name;
    std::vector<std::string> args;
    bool menu_on_screen;  // else the screen is cleared (blank in 0x07)
};

void expect_calls(const std::vector<Start>& expected)
{
    ASSERT_EQ(recorder.count, static_cast<int>(expected.size())) << "programs started";
    for (size_t i = 0; i < expected.size(); ++i) {
        const ProgramCall& call = recorder.calls[i];
        std::string label = "start " + std::to_string(i) + " (" + expected[i].name + ")";
        EXPECT_EQ(call.name, expected[i].name) << label;
        std::vector<std::string> args(call.args, call.args + call.arg_count);
        EXPECT_EQ(args, expected[i].args) << label;
        EXPECT_TRUE(cursor_hidden(call.cursor)) << label << ": cursor " << call.cursor.start << "-"
                                                << call.cursor.end;
        if (expected[i].menu_on_screen)
            expect_title_screen(call.screen, BAR_NONE, label);
        else
            expect_screen(call.screen, blank_screen(), label);
    }
}

// Each test in a fresh temporary directory, made the current one.
class Launcher : public InFixtureDir {
protected:
    void SetUp() override
    {
        InFixtureDir::SetUp();
        fresh_launcher();
    }

    // A subdirectory holding names, made the current one for one case.
    void enter_case(const std::string& name, const std::vector<std::string>& names)
    {
        fs::current_path(path);
        fs::create_directory(name);
        fs::current_path(name);
        make_files(names);
        fresh_launcher();
    }

    // The menu on script in a case's subdirectory, the program starts
    // returning results in order; true when it waits for a key at the end.
    ScriptRun run_case(const std::string& name, const std::vector<std::string>& files, const std::vector<int>& results,
                  const std::vector<int>& script)
    {
        enter_case(name, files);
        for (size_t i = 0; i < results.size(); ++i)
            recorder.results[i] = results[i];
        return run_menu(script);
    }
};

// ---------------------------------------------------------------------------
// The title screen and the bar

TEST_F(Launcher, TitleScreenCellByCell)
{
    EXPECT_TRUE(run_menu({}));
    expect_title_screen(ScreenBuffer, 10, "first screen");
    EXPECT_TRUE(cursor_hidden(cursor_shape));
    EXPECT_EQ(recorder.count, 0);
    // What waits for the key is what the device shows.
    EXPECT_EQ(std::memcmp(scripted.shown, ScreenBuffer, SCREEN_BYTES), 0);
}

TEST_F(Launcher, ArrowsMoveTheBarWithinTheFiveEntries)
{
    struct Case {
        const char* label;
        std::vector<int> keys;
        int bar_row;
    };
    const Case cases[] = {
        {"up on the first entry stays", {KEY_UP}, 10},
        {"one down", downs(1), 12},
        {"down, down, up", {KEY_DOWN, KEY_DOWN, KEY_UP}, 12},
        {"five downs reach QUIT", downs(5), 18},
        {"more downs stay on QUIT", downs(7), 18},
        {"other keys do nothing", {'x', KEY_TAB, KEY_LEFT, KEY_RIGHT, KEY_BACKSPACE}, 10},
    };
    for (const Case& c : cases) {
        fresh_launcher();
        EXPECT_TRUE(run_menu(typed({c.keys})));
        expect_title_screen(ScreenBuffer, c.bar_row, c.label);
        EXPECT_EQ(recorder.count, 0) << c.label;
    }
}

TEST_F(Launcher, QuitReturnsFromTheMenuWithEnterOrEsc)
{
    struct Case {
        const char* label;
        std::vector<int> script;
    };
    const Case cases[] = {
        {"five downs and Enter", typed({downs(5), {KEY_ENTER}})},
        {"four downs and Esc", typed({downs(4), {KEY_ESC}})},
        {"nine downs and Enter", typed({downs(9), {KEY_ENTER}})},
    };
    for (const Case& c : cases) {
        fresh_launcher();
        EXPECT_FALSE(run_menu(c.script)) << c.label;
        EXPECT_EQ(recorder.count, 0) << c.label;
    }

    // Keys typed after the QUIT are left waiting.
    fresh_launcher();
    std::vector<int> ahead = downs(4);
    ahead.insert(ahead.end(), {KEY_ENTER, 0x1E61});
    EXPECT_FALSE(run_menu(ahead));
    EXPECT_EQ(poll_key(), 0x1E61);
}

TEST_F(Launcher, ProgramEntryEndsOnABlankScreenWithABlockCursor)
{
    script_keys({KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_ESC});
    EXPECT_FALSE(run_until_wait(run_launcher));
    expect_screen(ScreenBuffer, blank_screen(), "after QUIT");
    EXPECT_EQ(cursor_shape.start, 0);
    EXPECT_EQ(cursor_shape.end, 7);
    EXPECT_EQ(recorder.count, 0);
}

// ---------------------------------------------------------------------------
// Each entry's path

struct EntryCase {
    const char* label;
    std::vector<std::string> files;  // in the current directory
    std::vector<int> script;
    std::vector<int> results;        // what the starts return, in order
    std::vector<Start> starts;
};

TEST_F(Launcher, EachEntryStartsItsProgramsAndComesBackToTheMenu)
{
    const EntryCase cases[] = {
        {"BEGIN NEW GAME: select.exe, then the map chosen",
         {"first.map", "second.map", "third.sce"},
         typed({{KEY_ENTER}, {KEY_DOWN, KEY_ENTER}}),
         {},
         {{"select.exe", {}, false}, {"varn.exe", {"n", "second.map"}, false}}},
        {"BEGIN NEW GAME with Esc",
         {"only.map"},
         typed({{KEY_ESC}, {KEY_ENTER}}),
         {},
         {{"select.exe", {}, false}, {"varn.exe", {"n", "only.map"}, false}}},
        {"BEGIN NEW GAME: exit statuses are not looked at",
         {"only.map"},
         typed({{KEY_ENTER}, {KEY_ENTER}}),
         {1, 256 + 11},
         {{"select.exe", {}, false}, {"varn.exe", {"n", "only.map"}, false}}},
        {"PLAY SCENARIO: the name as the directory has it",
         {"Alpha.SCE", "BRAVO.SCE", "charlie.sce", "delta.map"},
         typed({{KEY_DOWN, KEY_ENTER}, {KEY_DOWN, KEY_ENTER}}),
         {},
         {{"varn.exe", {"s", "BRAVO.SCE"}, false}}},
        {"PLAY SCENARIO with Esc",
         {"Alpha.SCE", "BRAVO.SCE", "charlie.sce"},
         typed({{KEY_DOWN, KEY_ESC}, {KEY_DOWN, KEY_DOWN, KEY_ENTER}}),
         {},
         {{"varn.exe", {"s", "charlie.sce"}, false}}},
        {"CONTINUE SAVED GAME: at once, the menu on the screen, no file needed",
         {},
         typed({{KEY_DOWN, KEY_DOWN, KEY_ENTER}}),
         {},
         {{"varn.exe", {"g", "oldgame.gme"}, true}}},
        {"CONTINUE SAVED GAME with Esc",
         {"oldgame.gme"},
         typed({{KEY_DOWN, KEY_DOWN, KEY_ESC}}),
         {},
         {{"varn.exe", {"g", "oldgame.gme"}, true}}},
        {"DESIGN MAP",
         {},
         typed({downs(3), {KEY_ENTER}}),
         {},
         {{"mapgen.exe", {}, false}}},
        {"DESIGN MAP with Esc, its exit status not looked at",
         {},
         typed({downs(3), {KEY_ESC}}),
         {255},
         {{"mapgen.exe", {}, false}}},
    };
    int row = 0;
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_TRUE(run_case("case" + std::to_string(row++), c.files, c.results, c.script));
        expect_calls(c.starts);
        // Back at the menu: drawn anew, the bar on the first entry, and the
        // cursor the child left visible hidden again.
        expect_title_screen(ScreenBuffer, 10, "after the action");
        EXPECT_TRUE(cursor_hidden(cursor_shape));
    }
}

// A program that cannot be started: the missing-program screen, then, after a
// key, the menu; for BEGIN NEW GAME a missing select.exe skips the map.
TEST_F(Launcher, MissingProgramScreenThenTheMenu)
{
    const EntryCase cases[] = {
        {"select.exe missing: no map asked for",
         {"only.map"},
         typed({{KEY_ENTER}}),
         {-1},
         {{"select.exe", {}, false}}},
        {"varn.exe missing after select.exe",
         {"only.map"},
         typed({{KEY_ENTER}, {KEY_ENTER}}),
         {0, -1},
         {{"select.exe", {}, false}, {"varn.exe", {"n", "only.map"}, false}}},
        {"varn.exe missing for a scenario",
         {"only.sce"},
         typed({{KEY_DOWN, KEY_ENTER}, {KEY_ENTER}}),
         {-1},
         {{"varn.exe", {"s", "only.sce"}, false}}},
        {"varn.exe missing for the saved game",
         {},
         typed({downs(2), {KEY_ENTER}}),
         {-1},
         {{"varn.exe", {"g", "oldgame.gme"}, true}}},
        {"mapgen.exe missing",
         {},
         typed({downs(3), {KEY_ENTER}}),
         {-1},
         {{"mapgen.exe", {}, false}}},
    };
    int row = 0;
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::string name = "case" + std::to_string(row++);

        // Up to the missing-program screen, waiting for its key.
        EXPECT_TRUE(run_case(name + "a", c.files, c.results, c.script));
        expect_calls(c.starts);
        expect_screen(ScreenBuffer, missing_program_screen(), "missing program");

        // Then an Enter: it closes that screen and no more, so the menu is
        // back with nothing started.
        std::vector<int> script = c.script;
        script.insert(script.end(), {SCRIPT_WAIT, KEY_ENTER});
        EXPECT_TRUE(run_case(name + "b", c.files, c.results, script));
        EXPECT_EQ(recorder.count, static_cast<int>(c.starts.size()));
        expect_title_screen(ScreenBuffer, 10, "after the missing program");
        EXPECT_TRUE(cursor_hidden(cursor_shape));
    }
}

// ---------------------------------------------------------------------------
// The insert-disk prompts

TEST_F(Launcher, NoMapRunsSelectFirstThenAsksForTheDisk)
{
    // A scenario is there, but no map.
    make_files({"only.sce", "map.txt"});
    EXPECT_TRUE(run_menu(typed({{KEY_ENTER}})));
    // select.exe ran on the cleared screen after the one wait, for the menu;
    // the prompt came after it.
    expect_calls({{"select.exe", {}, false}});
    EXPECT_EQ(recorder.calls[0].waits, 1);
    EXPECT_EQ(scripted.waits, 2);
    expect_screen(ScreenBuffer, insert_disk_screen("SELECT MAP TO USE", "PLEASE INSERT DISK WITH MAPS"),
                  "map prompt");
    EXPECT_TRUE(cursor_hidden(cursor_shape));

    // Any key, Enter and Esc included, searches again, finds nothing and
    // asks again: no way back to the menu, nothing started.
    fresh_launcher();
    EXPECT_TRUE(run_menu(typed({{KEY_ENTER}, {'x', KEY_ESC, KEY_ENTER}})));
    EXPECT_EQ(recorder.count, 1);
    EXPECT_EQ(scripted.waits, 5);
    expect_screen(ScreenBuffer, insert_disk_screen("SELECT MAP TO USE", "PLEASE INSERT DISK WITH MAPS"),
                  "map prompt after three keys");
}

TEST_F(Launcher, NoScenarioAsksForTheDiskAndStartsNothing)
{
    make_files({"only.map", "sce"});
    EXPECT_TRUE(run_menu(typed({{KEY_DOWN, KEY_ENTER}})));
    EXPECT_EQ(recorder.count, 0);
    expect_screen(ScreenBuffer,
                  insert_disk_screen("SELECT SCENARIO", "PLEASE INSERT DISK WITH SCENARIOS"),
                  "scenario prompt");

    fresh_launcher();
    EXPECT_TRUE(run_menu(typed({{KEY_DOWN, KEY_ENTER}, {KEY_ESC, KEY_ENTER}})));
    EXPECT_EQ(recorder.count, 0);
    EXPECT_EQ(scripted.waits, 5);
    expect_screen(ScreenBuffer,
                  insert_disk_screen("SELECT SCENARIO", "PLEASE INSERT DISK WITH SCENARIOS"),
                  "scenario prompt after two keys");
}

// The folder is made unreadable with POSIX modes; Wine keeps no access
// control of its own to make one with.
#ifndef _WIN32
TEST_F(Launcher, AFolderThatCannotBeReadIsNamedUnderTheDiskPrompt)
{
    // A folder that may be entered but not listed (write and search only:
    // mode 0311, for its owner and for everybody else; root reads anything,
    // so the search runs as another user then): no disk would help. The
    // prompt stays as it is; the reason stands two rows under it.
    enter_case("unlisted", {"RIVER.SCE"});
    ASSERT_EQ(chmod(".", 0311), 0);
    bool root = geteuid() == 0;
    ASSERT_EQ(root ? seteuid(65534) : 0, 0);
    bool waited = run_menu(typed({{KEY_DOWN, KEY_ENTER}}));
    ASSERT_EQ(root ? seteuid(0) : 0, 0);
    chmod(".", 0755);
    EXPECT_TRUE(waited);
    EXPECT_EQ(recorder.count, 0);
    Cells expected = insert_disk_screen("SELECT SCENARIO", "PLEASE INSERT DISK WITH SCENARIOS");
    put(expected, 10, 10, "THE FOLDER CANNOT BE READ: Permission denied", 0x1F);
    expect_screen(ScreenBuffer, expected, "scenario prompt in a folder that cannot be read");
}
#endif

// ---------------------------------------------------------------------------
// The cursor on each screen's focus

TEST_F(Launcher, TheCursorStandsOnTheFocusOfEachScreen)
{
    // Where a screen reader reads while each screen waits: the cell and the
    // character in it.
    struct Case {
        const char* label;
        std::vector<std::string> files;
        std::vector<int> script;
        std::vector<int> results;
        int column, row;
        unsigned char character;
    };
    const Case cases[] = {
        {"the bar on BEGIN NEW GAME", {}, {}, {}, 25, 10, ' '},
        {"the bar moved to QUIT", {}, typed({downs(4)}), {}, 25, 18, ' '},
        {"the bar back on PLAY SCENARIO", {}, typed({downs(3), {KEY_UP, KEY_UP}}), {}, 25, 12, ' '},
        {"the first scenario", {"a.sce", "b.sce"}, typed({{KEY_DOWN, KEY_ENTER}}), {}, 10, 5, 'a'},
        {"the second scenario", {"a.sce", "b.sce"}, typed({{KEY_DOWN, KEY_ENTER}, {KEY_DOWN}}), {}, 10, 6, 'b'},
        {"the scenario disk prompt", {}, typed({{KEY_DOWN, KEY_ENTER}}), {}, 10, 5, 'P'},
        {"the map disk prompt after a key", {}, typed({{KEY_ENTER}, {'x'}}), {}, 10, 5, 'P'},
        {"the missing-program screen", {}, typed({downs(3), {KEY_ENTER}}), {-1}, 0, 1, 'U'},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_TRUE(run_case("case" + std::to_string(row++), c.files, c.results, c.script));
        EXPECT_EQ(cursor_cell(), (std::pair{c.column, c.row}));
        EXPECT_EQ(char_at(c.column, c.row), c.character);
    }
}

// ---------------------------------------------------------------------------
// Keys typed ahead

TEST_F(Launcher, KeyTypedAheadIsTakenAsSoonAsTheMenuIsDrawn)
{
    make_files({"only.map"});
    // An Enter already waiting: BEGIN NEW GAME with no wait at all.
    script_keys({KEY_ENTER});
    EXPECT_TRUE(run_until_wait(run_main_menu));
    ASSERT_EQ(recorder.count, 1);
    EXPECT_EQ(std::string(recorder.calls[0].name), "select.exe");
    EXPECT_EQ(recorder.calls[0].waits, 0);

    // An Enter typed while mapgen.exe runs: the menu drawn after it takes the
    // key at once and starts BEGIN NEW GAME.
    fresh_launcher();
    std::vector<int> script = typed({downs(3)});
    script.insert(script.end(), {SCRIPT_WAIT, KEY_ENTER, KEY_ENTER});
    EXPECT_TRUE(run_menu(script));
    expect_calls({{"mapgen.exe", {}, false}, {"select.exe", {}, false}});
    EXPECT_EQ(recorder.calls[1].waits, recorder.calls[0].waits);
}

}  // namespace
