#include <varn/controls/file_picker.h>

#include <varn/console/console.h>
#include <varn/testing/window_fixture.h>
#include "tests/controls/fixture_dir.h"
#include <varn/window/keys.h>
#include <varn/window/window.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

using namespace varn;

// file_window once framed: the interior's place on the screen and its size.
constexpr int LEFT = 10;
constexpr int TOP = 5;
constexpr int WIDTH = 60;
constexpr int ROWS = 11;

static std::string repeat(const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

// "n00.sce", "n01.sce", ... in their order, made on disk last first so that
// the directory does not hold them in order by chance; with a map file and a
// directory that the pattern must pass over.
static std::vector<std::string> make_numbered(int count)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "n%02d.sce", i);
        names.push_back(name);
    }
    make_entries(std::vector<std::string>(names.rbegin(), names.rend()));
    make_entries({"other.map", "dir.sce/"});
    return names;
}

// A fresh console and no name chosen yet.
static void fresh_console()
{
    windows_reset();
    std::memset(selected_file, 0, sizeof selected_file);
}

// Runs the picker on file_window for "*.sce" with the keys given; true when
// it is still waiting for a key once they are used up.
static ScriptRun run_picker(const std::vector<int>& keys, int* result)
{
    fresh_console();
    script_key_array(keys.data(), static_cast<int>(keys.size()));
    return run_until_wait([&] { *result = pick_file(&file_window, "*.sce"); });
}

// Which interior cells are in HIGHLIGHT_ATTR, one text per row: 'H' for
// 0x4F, '.' for the window's 0x1F, '?' for anything else.
static std::vector<std::string> highlight_map()
{
    std::vector<std::string> map;
    for (int r = TOP; r < TOP + ROWS; ++r) {
        std::string line;
        for (int c = LEFT; c < LEFT + WIDTH; ++c)
            line += attr_at(c, r) == 0x4F ? 'H' : attr_at(c, r) == 0x1F ? '.' : '?';
        map.push_back(line);
    }
    return map;
}

// The map with the characters of entry j, and nothing else, highlighted.
static std::vector<std::string> highlighted_entry(int j, const std::string& name)
{
    std::vector<std::string> map(ROWS, std::string(WIDTH, '.'));
    map[static_cast<size_t>(j % ROWS)].replace(static_cast<size_t>(j / ROWS * 16), name.size(),
                                               name.size(), 'H');
    return map;
}

// The interior rows as text, with the names (UTF-8) standing in their places.
static std::vector<std::string> listed_rows(const std::vector<std::string>& names)
{
    std::vector<std::vector<std::string>> cells(ROWS, std::vector<std::string>(WIDTH, " "));
    for (size_t j = 0; j < names.size(); ++j) {
        size_t column = j / ROWS * 16;
        for (unsigned char byte : names[j]) {
            if ((byte & 0xC0) == 0x80)
                cells[j % ROWS][column - 1] += static_cast<char>(byte);
            else
                cells[j % ROWS][column++] = static_cast<char>(byte);
        }
    }
    std::vector<std::string> rows;
    for (const auto& row : cells) {
        std::string text;
        for (const std::string& cell : row)
            text += cell;
        rows.push_back(text);
    }
    return rows;
}

static std::vector<std::string> interior_rows()
{
    std::vector<std::string> rows;
    for (int r = TOP; r < TOP + ROWS; ++r)
        rows.push_back(row_text(r, LEFT, WIDTH));
    return rows;
}

TEST(TitleBar, FramesTheTopRowsAndCentresTheText)
{
    fresh_console();
    show_title("SELECT SCENARIO");
    EXPECT_EQ(row_text(0), "┌" + repeat("─", 78) + "┐");
    EXPECT_EQ(row_text(1), "│" + std::string(31, ' ') + "SELECT SCENARIO" + std::string(32, ' ') + "│");
    EXPECT_EQ(row_text(2), "└" + repeat("─", 78) + "┘");
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(row_attrs(r), repeat("0E", 80)) << "row " << r;
}

// The names shown: in columns of 11 down the interior, only as many as the
// window holds (33), the first in order highlighted on its characters only.
TEST_F(InFixtureDir, ListsTheFirstNamesInColumns)
{
    struct Case {
        int files;
        int shown;
    };
    for (Case c : {Case{1, 1}, Case{12, 12}, Case{40, 33}}) {
        SCOPED_TRACE(std::to_string(c.files) + " files");
        enter_subdirectory("files" + std::to_string(c.files));
        std::vector<std::string> names = make_numbered(c.files);
        int result = 99;
        EXPECT_TRUE(run_picker({}, &result));
        names.resize(static_cast<size_t>(c.shown));
        EXPECT_EQ(interior_rows(), listed_rows(names));
        EXPECT_EQ(highlight_map(), highlighted_entry(0, names[0]));
        EXPECT_EQ(row_text(4, 9, 62), "┌" + repeat("─", 60) + "┐");
        EXPECT_EQ(row_text(16, 9, 62), "└" + repeat("─", 60) + "┘");
        ASSERT_EQ(chdir(".."), 0);
    }
}

// keys, then key as many times again.
static std::vector<int> then_repeated(std::vector<int> keys, int key, int times)
{
    keys.insert(keys.end(), static_cast<size_t>(times), key);
    return keys;
}

struct MoveCase {
    const char* label;
    int files;
    std::vector<int> keys;  // before the Enter that ends the choice
    int chosen;             // index of the name chosen
};

static const MoveCase move_cases[] = {
    {"Enter at once chooses the first", 12, {}, 0},
    {"down the first column into the second", 12, then_repeated({}, KEY_DOWN, 11), 11},
    {"down on the last name stays", 12, then_repeated({}, KEY_DOWN, 13), 11},
    {"right from name 0 to name 11", 12, {KEY_RIGHT}, 11},
    {"right from name 1: 1 is not below 12 - 11", 12, {KEY_DOWN, KEY_RIGHT}, 1},
    {"left in the first column does nothing", 12, {KEY_DOWN, KEY_DOWN, KEY_LEFT}, 2},
    {"up on name 0 does nothing", 12, {KEY_UP}, 0},
    {"left from the second column", 12, {KEY_RIGHT, KEY_LEFT}, 0},
    {"up from the top of the second column", 12, {KEY_RIGHT, KEY_UP}, 10},
    {"other keys, Esc included, do not move", 12, {'x', KEY_ESC, KEY_TAB, KEY_DOWN, KEY_HOME}, 1},
    {"a single name: the arrows do nothing", 1, {KEY_RIGHT, KEY_DOWN, KEY_LEFT, KEY_UP}, 0},
    {"right to the third column and no further", 40, {KEY_RIGHT, KEY_RIGHT, KEY_RIGHT}, 22},
    {"the last name shown is the 33rd", 40, then_repeated({KEY_RIGHT, KEY_RIGHT}, KEY_DOWN, 12), 32},
};

TEST_F(InFixtureDir, MovesAndChoosesWithEnter)
{
    int row = 0;
    for (const MoveCase& c : move_cases) {
        SCOPED_TRACE(c.label);
        enter_subdirectory("case" + std::to_string(row++));
        std::vector<std::string> names = make_numbered(c.files);
        int result = 99;
        EXPECT_FALSE(run_picker(then_repeated(c.keys, KEY_ENTER, 1), &result));
        const std::string& chosen = names[static_cast<size_t>(c.chosen)];
        EXPECT_EQ(result, 0);
        EXPECT_EQ(std::string(selected_file), chosen);
        EXPECT_EQ(highlight_map(), highlighted_entry(c.chosen, chosen));
        // The cursor stood on the highlighted name's first letter.
        EXPECT_EQ(cursor_cell(), (std::pair{LEFT + c.chosen / ROWS * 16, TOP + c.chosen % ROWS}));
        EXPECT_EQ(file_window.attr, 0x1F);
        ASSERT_EQ(chdir(".."), 0);
    }
}

// A click on screen cell (column, row).
static std::vector<int> click_at(int column, int row)
{
    return {click_press(column, row), click_release(column, row)};
}

struct ClickCase {
    const char* label;
    std::vector<int> script;  // on 12 names
    int chosen;               // index of the name picked; -1: still waiting
    int highlighted;          // the name highlighted
};

// The names stand at column 16 * (j / 11), row j % 11, seven letters wide.
static const ClickCase click_cases[] = {
    {"a click on the first letter of the first name", click_at(LEFT, TOP), 0, 0},
    {"a click on the last letter of a name in the second column", click_at(LEFT + 16 + 6, TOP), 11, 11},
    {"a click on a name below the highlight", click_at(LEFT + 3, TOP + 4), 4, 4},
    {"a click past a name's letters", click_at(LEFT + 7, TOP + 4), -1, 0},
    {"a click where the second column has no name", click_at(LEFT + 16, TOP + 1), -1, 0},
    {"a click on the frame", click_at(LEFT - 1, TOP), -1, 0},
    {"a click above the window", click_at(LEFT, TOP - 2), -1, 0},
    {"a press on one name released on another", {click_press(LEFT, TOP + 2), click_release(LEFT, TOP + 3)}, -1, 0},
    {"the wheel moves one name a step",
     {mouse_word(MouseAction::wheel_down, LEFT, TOP), mouse_word(MouseAction::wheel_down, LEFT, TOP),
      mouse_word(MouseAction::wheel_down, LEFT, TOP), mouse_word(MouseAction::wheel_up, LEFT, TOP)},
     -1, 2},
    {"the wheel up on the first name", {mouse_word(MouseAction::wheel_up, LEFT, TOP)}, -1, 0},
};

TEST_F(InFixtureDir, AClickPicksANameAndTheWheelMoves)
{
    std::vector<std::string> names = make_numbered(12);
    for (const ClickCase& c : click_cases) {
        SCOPED_TRACE(c.label);
        int result = 99;
        ScriptRun run = run_picker(c.script, &result);
        EXPECT_EQ(run.waited, c.chosen < 0) << run.report;
        if (c.chosen >= 0) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(std::string(selected_file), names[static_cast<size_t>(c.chosen)]);
        } else {
            EXPECT_EQ(selected_file[0], 0);
        }
        const std::string& name = names[static_cast<size_t>(c.highlighted)];
        EXPECT_EQ(highlight_map(), highlighted_entry(c.highlighted, name));
        poll_key();  // presents, as the next read does
        EXPECT_EQ(cursor_cell(), (std::pair{LEFT + c.highlighted / ROWS * 16, TOP + c.highlighted % ROWS}));
    }
}

TEST_F(InFixtureDir, EndsOnlyWithEnter)
{
    make_numbered(3);
    int result = 99;
    EXPECT_TRUE(run_picker({KEY_ESC, KEY_DOWN, KEY_ESC}, &result));
    EXPECT_EQ(result, 99);
    EXPECT_EQ(selected_file[0], 0);
}

TEST_F(InFixtureDir, NoMatchLeavesTheWindowFramedAndBlank)
{
    make_entries({"other.map", "dir.sce/", ".hidden.sce"});
    // A choice before, so that there is something for the frame to clear.
    {
        SCOPED_TRACE("first call");
        enter_subdirectory("full");
        make_numbered(40);
        int result = 99;
        EXPECT_FALSE(run_picker({KEY_DOWN, KEY_ENTER}, &result));
        ASSERT_EQ(chdir(".."), 0);
    }
    int result = 99;
    // No wait for a key: the picker returns at once.
    EXPECT_FALSE(run_until_wait([&] { result = pick_file(&file_window, "*.sce"); }));
    EXPECT_EQ(result, -1);
    EXPECT_EQ(interior_rows(), std::vector<std::string>(ROWS, std::string(WIDTH, ' ')));
    EXPECT_EQ(highlight_map(), std::vector<std::string>(ROWS, std::string(WIDTH, '.')));
    EXPECT_EQ(row_text(4, 9, 62), "┌" + repeat("─", 60) + "┐");
    EXPECT_EQ(row_text(10, 9, 62), "│" + std::string(60, ' ') + "│");
    EXPECT_EQ(file_window.framed, 1);
    EXPECT_EQ(file_window.left, LEFT);
    EXPECT_EQ(file_window.cursor_col, 0);
    EXPECT_EQ(file_window.cursor_row, 0);
}

TEST_F(InFixtureDir, NonAsciiNamesShowInTheCodePage)
{
    make_entries({"café.sce", "日本.sce", "zeta.sce"});
    int result = 99;
    EXPECT_FALSE(run_picker({KEY_ENTER}, &result));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(interior_rows(), listed_rows({"café.sce", "zeta.sce"}));
    EXPECT_EQ(char_at(LEFT + 3, TOP), 0x82);
    EXPECT_STREQ(selected_file, "caf\x82.sce");
}
