// The demo screens on the scripted console: what each shows, cell by cell,
// and how each ends. A package screen is tested the same way.
#include "demo.h"

#include <varn/console/console.h>
#include <varn/testing/scripted_device.h>
#include <varn/testing/window_fixture.h>
#include <varn/window/keys.h>
#include <varn/window/window.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace varn;

// Interiors of the framed windows the screens use.
constexpr int NOTICE_LEFT = 25, NOTICE_TOP = 11, NOTICE_WIDTH = 30;
constexpr int ENTRY_LEFT = 20, ENTRY_TOP = 10, ENTRY_WIDTH = 30;
// Both the game's log and the map window are read through these bounds. The number of Down keys
// that first scrolls the log and the map's furthest scroll positions are worked out from them too,
// so they must match the windows the screens really open.
constexpr int LIST_LEFT = 10, LIST_TOP = 5, LIST_WIDTH = 60, LIST_HEIGHT = 11;

// Each byte of the text becomes one key word with 0x1000 set, so 'A' (0x41) gives 0x1041. The cast
// to unsigned char keeps a byte of 0x80 or more from being sign-extended over the higher bits.
static std::vector<int> typed(const char* text)
{
    std::vector<int> words;
    for (const char* p = text; *p; ++p)
        words.push_back(0x1000 | static_cast<unsigned char>(*p));
    return words;
}

// Parts are handed over in order, one call each, so typed text and special keys can be mixed in
// one script. An empty part is passed on with length 0.
static void script(const std::vector<std::vector<int>>& parts)
{
    for (const auto& part : parts)
        script_key_array(part.data(), static_cast<int>(part.size()));
}

static std::string trimmed(std::string text)
{
    // For a text of blanks only, find_last_not_of gives npos and npos + 1 wraps to 0, so the whole
    // text is erased. The next line then works on an empty string, which is harmless.
    text.erase(text.find_last_not_of(' ') + 1);
    text.erase(0, text.find_first_not_of(' '));
    return text;
}

// The reset covers only the start of a test; one that runs several screens calls windows_reset
// again before each further run.
struct DemoScreens : ::testing::Test {
    void SetUp() override { windows_reset(); }
};

TEST_F(DemoScreens, SelectAsksForANameThenGreetsThePlayer)
{
    script({typed("ANNA"), {KEY_ENTER}});
    // True means the screen was still waiting for a key when the script ran out, here with the
    // notice open. When the screen function returns, the result is false, as the tests of endings
    // expect.
    ASSERT_TRUE(run_until_wait([] { run_select(0, nullptr); }));
    EXPECT_EQ(trimmed(row_text(NOTICE_TOP, NOTICE_LEFT, NOTICE_WIDTH)), "WELCOME, ANNA");
    EXPECT_EQ(trimmed(row_text(NOTICE_TOP + 2, NOTICE_LEFT, NOTICE_WIDTH)), "PLAYER 1");
    EXPECT_EQ(attr_at(NOTICE_LEFT, NOTICE_TOP), 0x2F);
    EXPECT_EQ(trimmed(row_text(1, 1, 78)), "VARN - THE PLAYERS");
}

TEST_F(DemoScreens, SelectEndsOnAnEmptyNameEscOrTheLastPlayer)
{
    struct Case {
        const char* name;
        std::vector<std::vector<int>> keys;
        std::vector<std::string> names;
    };
    // The 'x' after each SCRIPT_WAIT is taken by the notice and does not reach the next name. In
    // the first case the last Enter therefore falls on player 3's empty entry. With four players
    // no ending key is scripted: the fourth notice closes and the list is full.
    const Case cases[] = {
        {"Enter on an empty name", {typed("ANNA"), {KEY_ENTER, SCRIPT_WAIT, 'x'}, typed("BO"),
                                     {KEY_ENTER, SCRIPT_WAIT, 'x', KEY_ENTER}}, {"ANNA", "BO"}},
        {"Esc drops the name being typed", {typed("ANNA"), {KEY_ENTER, SCRIPT_WAIT, 'x'}, typed("BO"), {KEY_ESC}},
         {"ANNA"}},
        {"Esc at once", {{KEY_ESC}}, {}},
        {"four players", {typed("A"), {KEY_ENTER, SCRIPT_WAIT, 'x'}, typed("B"), {KEY_ENTER, SCRIPT_WAIT, 'x'},
                          typed("C"), {KEY_ENTER, SCRIPT_WAIT, 'x'}, typed("D"), {KEY_ENTER, SCRIPT_WAIT, 'x'}},
         {"A", "B", "C", "D"}},
    };
    for (const Case& c : cases) {
        windows_reset();
        script(c.keys);
        // Starting from -1, a status of 0 shows that run_select really returned.
        int status = -1;
        EXPECT_FALSE(run_until_wait([&] { status = run_select(0, nullptr); })) << c.name;
        EXPECT_EQ(status, 0) << c.name;
        // A wrong count has to stop the test here, because the loop below indexes c.names by
        // player_count.
        ASSERT_EQ(player_count, static_cast<int>(c.names.size())) << c.name;
        for (int i = 0; i < player_count; ++i)
            EXPECT_EQ(player_names[i], c.names[i]) << c.name;
    }
}

TEST_F(DemoScreens, SelectPromptsEachPlayerByNumber)
{
    script({typed("ANNA"), {KEY_ENTER, SCRIPT_WAIT, 'x'}});
    ASSERT_TRUE(run_until_wait([] { run_select(0, nullptr); }));
    EXPECT_EQ(trimmed(row_text(ENTRY_TOP + 1, ENTRY_LEFT, ENTRY_WIDTH)), "NAME OF PLAYER 2:");
    // An empty entry field shows that neither ANNA nor the 'x' that closed the notice was carried
    // over.
    EXPECT_EQ(trimmed(row_text(ENTRY_TOP + 3, ENTRY_LEFT, ENTRY_WIDTH)), "");
}

TEST_F(DemoScreens, GameShowsItsArgumentsAndScrollsItsLog)
{
    char program[] = "varn.exe", mode[] = "n", map[] = "ISLANDS.MAP";
    char* argv[] = {program, mode, map};
    ASSERT_TRUE(run_until_wait([&] { run_game(3, argv); }));
    EXPECT_EQ(trimmed(row_text(18)), "STARTED WITH 2 ARGUMENTS: n ISLANDS.MAP");
    EXPECT_EQ(trimmed(row_text(LIST_TOP, LIST_LEFT, LIST_WIDTH)), "TURN  1  THE NORTHERN ARMY CROSSES THE RIVER");
    // row_attrs gives two hex digits for each cell, so a bar across all 60 cells reads as 120
    // characters.
    std::string bar;
    for (int i = 0; i < LIST_WIDTH; ++i)
        bar += "4F";
    EXPECT_EQ(row_attrs(LIST_TOP, LIST_LEFT, LIST_WIDTH), bar);

    // Down once past the last row: the log moves up a line, the bar stays
    // on the last row; Esc then ends the game with status 0.
    windows_reset();
    // The bar starts on the first of 11 rows: ten Downs bring it to the last row, on turn 11, and
    // the eleventh scrolls the log to turns 2 to 12. The parentheses matter, since braces would
    // make a vector of two elements.
    std::vector<int> keys(LIST_HEIGHT, KEY_DOWN);
    script({keys});
    ASSERT_TRUE(run_until_wait([&] { run_game(3, argv); }));
    EXPECT_EQ(trimmed(row_text(LIST_TOP, LIST_LEFT, LIST_WIDTH)), "TURN  2  RAIN SLOWS THE SUPPLY COLUMNS");
    EXPECT_EQ(trimmed(row_text(LIST_TOP + LIST_HEIGHT - 1, LIST_LEFT, LIST_WIDTH)),
              "TURN 12  SCOUTS REPORT CAVALRY TO THE EAST");
    EXPECT_EQ(attr_at(LIST_LEFT, LIST_TOP + LIST_HEIGHT - 1), HIGHLIGHT_ATTR);
    // The row the bar has left must be back in the plain list colour.
    EXPECT_EQ(attr_at(LIST_LEFT, LIST_TOP + LIST_HEIGHT - 2), 0x1F);

    windows_reset();
    script({{KEY_DOWN, KEY_ESC}});
    int status = -1;
    EXPECT_FALSE(run_until_wait([&] { status = run_game(3, argv); }));
    EXPECT_EQ(status, 0);
}

// The game opens the file it was started on by its code page 437 name, as
// the system names the file (UTF-8, or UTF-16 on Windows): names with
// accents and a Greek letter open; a name of no file does not.
TEST_F(DemoScreens, GameOpensItsFileByItsCodePageName)
{
    struct Case {
        const char* name;  // code page 437
        const char* shown;  // UTF-8, as the cells read back
        bool made;
    };
    // A hex escape takes in every hex digit that follows it, so a letter from a to f or a digit
    // right after one of these bytes would need the literal split. Here '.', 'v' and 'm' end the
    // escapes.
    const Case cases[] = {{"Caf\x82.sce", "Café.sce", true},
                          {"na\x8Bve.sce", "naïve.sce", true},
                          {"\xEAmega.sce", "Ωmega.sce", true},
                          {"absent.sce", "absent.sce", false}};
    for (const Case& c : cases) {
        windows_reset();
        if (c.made) {
            std::FILE* made = open_file(c.name, "wb");
            ASSERT_NE(made, nullptr) << c.name;
            std::fclose(made);
        }
        char program[] = "varn.exe", mode[] = "s";
        // argv needs writable characters, so the name is copied into a string that lives until the
        // run is over.
        std::string name = c.name;
        char* argv[] = {program, mode, name.data()};
        ASSERT_TRUE(run_until_wait([&] { run_game(3, argv); }));
        EXPECT_EQ(trimmed(row_text(22)), c.made ? "THE FILE OPENS." : "THE FILE DOES NOT OPEN.") << c.name;
        EXPECT_EQ(trimmed(row_text(18)), std::string("STARTED WITH 2 ARGUMENTS: s ") + c.shown);
        if (c.made) {
            std::FILE* found = open_file(c.name, "rb");
            ASSERT_NE(found, nullptr);
            std::fclose(found);
        }
    }
    // The files as the system names them: removed by their UTF-8 names here.
#ifndef _WIN32
    for (const Case& c : cases) {
        if (c.made) {
            // Removal succeeds only if the file exists under its UTF-8 name, so this also checks
            // the name open_file gave it on disk.
            EXPECT_EQ(std::remove(c.shown), 0) << c.shown;
        }
    }
#endif
}

TEST_F(DemoScreens, GameCutsLongArgumentsAndShowsControlCharacters)
{
    std::string long_name(100, 'L');
    char program[] = "varn.exe", odd[] = "a\nb";
    char* argv[] = {program, odd, long_name.data()};
    ASSERT_TRUE(run_until_wait([&] { run_game(3, argv); }));
    std::string line = trimmed(row_text(18));
    EXPECT_EQ(line.substr(0, 30), "STARTED WITH 2 ARGUMENTS: a?b ");
    // The heading and "a?b " take 30 characters, so 49 of the 100 L's fit. The blank row below
    // shows that the rest is cut and not wrapped.
    EXPECT_EQ(line.size(), 79u);
    EXPECT_EQ(trimmed(row_text(19)), "");
}

// Every cell of the map window shows the map from (map_left, map_top).
static void expect_map_window(const char* what)
{
    // The map position is read from the globals that run_mapgen leaves behind, so this must follow
    // a run. A failed ASSERT leaves only this helper, and the calling test goes on.
    for (int row = 0; row < LIST_HEIGHT; ++row)
        for (int column = 0; column < LIST_WIDTH; ++column) {
            ASSERT_EQ(char_at(LIST_LEFT + column, LIST_TOP + row), map_glyph(map_left + column, map_top + row))
                << what << " at " << column << "," << row;
            ASSERT_EQ(attr_at(LIST_LEFT + column, LIST_TOP + row), map_attr(map_left + column, map_top + row))
                << what << " at " << column << "," << row;
        }
}

TEST_F(DemoScreens, MapgenScrollsTheMapAndDrawsTheUncoveredEdge)
{
    struct Case {
        const char* name;
        std::vector<int> keys;
        int left, top;
    };
    // Each case starts again from (0, 0), whatever its name suggests: the third goes right 1, down
    // 2, left 1, up 1 and ends at (0, 1). The long runs overshoot on purpose: 70 Rights against a
    // limit of 120 - 60 = 60, and 40 Downs against 40 - 11 = 29.
    const Case cases[] = {
        {"the start", {}, 0, 0},
        {"right three, down two", {KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_DOWN, KEY_DOWN}, 3, 2},
        {"and back left and up", {KEY_RIGHT, KEY_DOWN, KEY_DOWN, KEY_LEFT, KEY_UP}, 0, 1},
        {"left and up stop at the edge", {KEY_LEFT, KEY_UP, KEY_LEFT}, 0, 0},
        {"right and down stop at the far edge", std::vector<int>(70, KEY_RIGHT), MAP_COLUMNS - LIST_WIDTH, 0},
        {"down to the bottom", std::vector<int>(40, KEY_DOWN), 0, MAP_ROWS - LIST_HEIGHT},
    };
    for (const Case& c : cases) {
        windows_reset();
        script({c.keys});
        ASSERT_TRUE(run_until_wait([] { run_mapgen(0, nullptr); })) << c.name;
        EXPECT_EQ(map_left, c.left) << c.name;
        EXPECT_EQ(map_top, c.top) << c.name;
        expect_map_window(c.name);
        char position[40];
        // The row comes first and both numbers count from 0, padded to fixed widths: left 3 and
        // top 2 give "ROW  2  COLUMN   3".
        std::snprintf(position, sizeof position, "ROW %2d  COLUMN %3d", c.top, c.left);
        EXPECT_EQ(trimmed(row_text(18)), position) << c.name;
    }
    windows_reset();
    script({{KEY_DOWN, KEY_ENTER}});
    int status = -1;
    EXPECT_FALSE(run_until_wait([&] { status = run_mapgen(0, nullptr); }));
    EXPECT_EQ(status, 0);
}
