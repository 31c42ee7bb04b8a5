/*
 * Drives print_list and scroll_list with scripted key and mouse words and checks the resulting
 * screen cell by cell. The screen tests start with windows_reset, and the scroll_list tests queue
 * their script before the call, which then runs until a key or click ends the list. Two values
 * carry a list from one call to the next: the caller's selection, where -1 asks for a fresh start,
 * and the global list_top, the index of the item on the window's first row. Expected rows are read
 * back at absolute screen positions, so the checks depend on where list_start puts the window.
 */
#include <varn/testing/window_fixture.h>
#include <varn/console/console.h>
#include <varn/controls/list.h>
#include <varn/window/keys.h>
#include <varn/window/window.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace varn;

// A five-row list window of 20 columns at screen (10, 5).
static const TextWindow list_start = {10, 5, 20, 5, 0, 0, 0x1F, 0, 0x1F};
// The four geometry constants repeat the first four values of list_start, because row_text and
// row_attrs take screen positions, not window ones. Change both together.
static constexpr int LIST_LEFT = 10;
static constexpr int LIST_TOP = 5;
static constexpr int LIST_WIDTH = 20;
static constexpr int LIST_ROWS = 5;
// Must differ from the window's 0x1F, or a missing or misplaced bar would pass the attribute
// checks.
static constexpr int BAR = 0x4F;

// Fills the shared lines with "ITEM 0", "ITEM 1", ... and returns the table.
static const char* const* numbered_items()
{
    // The table and its lines are shared, so a later call rewrites the text behind pointers handed
    // out earlier.
    init_line_table();
    for (int i = 0; i < LINE_COUNT; ++i)
        std::snprintf(line_text[i], LINE_BYTES, "ITEM %d", i);
    return line_table;
}

// The text of window row row, trailing blanks dropped.
static std::string list_row(int row)
{
    std::string text = row_text(LIST_TOP + row, LIST_LEFT, LIST_WIDTH);
    // On a wholly blank row find_last_not_of gives npos; adding 1 wraps to 0, so erase(0) leaves
    // an empty string.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// Builds two hex digits for each cell, the form row_attrs is compared in: 0x4F gives "4F" twenty
// times. The %02X keeps the leading zero of a value such as 0x07.
static std::string uniform_attrs(int attr)
{
    char cell[3];
    std::snprintf(cell, sizeof cell, "%02X", attr);
    std::string row;
    for (int c = 0; c < LIST_WIDTH; ++c)
        row += cell;
    return row;
}

// Shows the window's rows as text and which row carries the bar.
static void expect_list_screen(const char* name, const std::vector<std::string>& rows, int bar_row)
{
    // All five rows are checked, not just those listed: a row past the end of rows must be blank.
    // A bar_row of -1 matches no row, so every row must then carry 0x1F.
    for (int r = 0; r < LIST_ROWS; ++r) {
        std::string expected = r < static_cast<int>(rows.size()) ? rows[r] : "";
        EXPECT_EQ(list_row(r), expected) << name << ", row " << r;
        EXPECT_EQ(row_attrs(LIST_TOP + r, LIST_LEFT, LIST_WIDTH),
                  uniform_attrs(r == bar_row ? BAR : 0x1F))
            << name << ", attributes of row " << r;
    }
}

TEST(LineTable, PointsAtEachLine)
{
    init_line_table();
    // Both sides are char pointers, so this compares addresses, not text: each entry must point
    // into line_text itself.
    for (int i = 0; i < LINE_COUNT; ++i)
        EXPECT_EQ(line_table[i], line_text[i]);
    // Room for 60 characters and the terminating null.
    EXPECT_EQ(sizeof line_text[0], 61u);
}

// Printing alone draws no bar, and it leaves the window's cursor at the start of the row after the
// last item, here row 3 for three items.
TEST(PrintList, EachItemOnItsOwnRow)
{
    windows_reset();
    TextWindow win = list_start;
    clear_window(&win);
    print_list(&win, numbered_items(), 3);
    expect_list_screen("print_list", {"ITEM 0", "ITEM 1", "ITEM 2"}, -1);
    EXPECT_EQ(win.cursor_col, 0);
    EXPECT_EQ(win.cursor_row, 3);
}

// One run of scroll_list and the state it must leave. In each case bar_row equals selection minus
// top: item 5 with item 1 on the first row puts the bar on row 4.
struct ListCase {
    const char* name;
    int count;
    std::vector<int> keys;
    int returned;
    int selection;
    int top;
    std::vector<std::string> rows;
    int bar_row;
};

// Mouse words over the list window (screen columns 10-29, rows 5-9).
constexpr int WHEEL_UP = mouse_word(MouseAction::wheel_up, 12, 6);
// The wheel words point at window row 1, yet the bar moves from where it stands, not to the
// pointer: six down and one up give selection 5, top 2, bar row 3.
constexpr int WHEEL_DOWN = mouse_word(MouseAction::wheel_down, 12, 6);

// The window scrolls only when the selection would leave it. With ten items, six downs give
// selection 6 and top 2; two ups then reach 4 with top still 2, while five ups reach 1 and pull
// top down to 1. A click selects top plus the window row: screen row 8 is row 3, so item 3
// unscrolled, and screen row 5 after six downs is item 2. It returns KEY_ENTER. A letter returns
// its low byte, 0x1E61 giving 'a'.
static const ListCase list_cases[] = {
    {"3 items: shown as is", 3, {KEY_ENTER}, KEY_ENTER, 0, 0,
     {"ITEM 0", "ITEM 1", "ITEM 2"}, 0},
    {"3 items: up on the first does nothing", 3, {KEY_UP, KEY_UP, KEY_ENTER}, KEY_ENTER, 0, 0,
     {"ITEM 0", "ITEM 1", "ITEM 2"}, 0},
    {"3 items: down stops on the last", 3, {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_ENTER},
     KEY_ENTER, 2, 0, {"ITEM 0", "ITEM 1", "ITEM 2"}, 2},
    {"10 items: four downs reach the last row unscrolled", 10,
     {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_ENTER}, KEY_ENTER, 4, 0,
     {"ITEM 0", "ITEM 1", "ITEM 2", "ITEM 3", "ITEM 4"}, 4},
    {"10 items: the fifth down scrolls once", 10,
     {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_ENTER}, KEY_ENTER, 5, 1,
     {"ITEM 1", "ITEM 2", "ITEM 3", "ITEM 4", "ITEM 5"}, 4},
    {"10 items: down stops on the last item", 10,
     {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN,
      KEY_DOWN, KEY_ENTER},
     KEY_ENTER, 9, 5, {"ITEM 5", "ITEM 6", "ITEM 7", "ITEM 8", "ITEM 9"}, 4},
    {"10 items: up from the bottom scrolls back to the top", 10,
     {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_UP,
      KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_ENTER},
     KEY_ENTER, 0, 0, {"ITEM 0", "ITEM 1", "ITEM 2", "ITEM 3", "ITEM 4"}, 0},
    {"10 items: up inside the window does not scroll", 10,
     {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_UP, KEY_UP, KEY_ENTER}, KEY_ENTER,
     4, 2, {"ITEM 2", "ITEM 3", "ITEM 4", "ITEM 5", "ITEM 6"}, 2},
    {"10 items: up on the first row scrolls down", 10,
     {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_UP,
      KEY_ENTER},
     KEY_ENTER, 1, 1, {"ITEM 1", "ITEM 2", "ITEM 3", "ITEM 4", "ITEM 5"}, 0},
    {"Esc ends it", 10, {KEY_DOWN, KEY_ESC}, KEY_ESC, 1, 0,
     {"ITEM 0", "ITEM 1", "ITEM 2", "ITEM 3", "ITEM 4"}, 1},
    {"a letter ends it", 10, {KEY_DOWN, 0x1E61}, 'a', 1, 0,
     {"ITEM 0", "ITEM 1", "ITEM 2", "ITEM 3", "ITEM 4"}, 1},
    {"the left arrow ends it", 10, {KEY_LEFT}, KEY_LEFT, 0, 0,
     {"ITEM 0", "ITEM 1", "ITEM 2", "ITEM 3", "ITEM 4"}, 0},
    {"an extended key ends it", 10, {KEY_DOWN, KEY_DOWN, KEY_PAGE_DOWN}, KEY_PAGE_DOWN, 2, 0,
     {"ITEM 0", "ITEM 1", "ITEM 2", "ITEM 3", "ITEM 4"}, 2},
    {"one item", 1, {KEY_DOWN, KEY_UP, KEY_ENTER}, KEY_ENTER, 0, 0, {"ITEM 0"}, 0},
    {"10 items: the wheel moves and scrolls as the arrows", 10,
     {WHEEL_DOWN, WHEEL_DOWN, WHEEL_DOWN, WHEEL_DOWN, WHEEL_DOWN, WHEEL_DOWN, WHEEL_UP, KEY_ESC}, KEY_ESC, 5, 2,
     {"ITEM 2", "ITEM 3", "ITEM 4", "ITEM 5", "ITEM 6"}, 3},
    {"10 items: a click on a line selects it", 10, {click_press(29, 8), click_release(29, 8)}, KEY_ENTER, 3, 0,
     {"ITEM 0", "ITEM 1", "ITEM 2", "ITEM 3", "ITEM 4"}, 3},
    {"10 items: a click after scrolling counts from the top shown", 10,
     {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, click_press(10, 5), click_release(10, 5)},
     KEY_ENTER, 2, 2, {"ITEM 2", "ITEM 3", "ITEM 4", "ITEM 5", "ITEM 6"}, 0},
    {"3 items: a click below the last does nothing", 3,
     {click_press(12, 8), click_release(12, 8), KEY_DOWN, KEY_ESC}, KEY_ESC, 1, 0,
     {"ITEM 0", "ITEM 1", "ITEM 2"}, 1},
    {"10 items: clicks outside the window do nothing", 10,
     {click_press(9, 6), click_release(9, 6), click_press(30, 6), click_release(30, 6), click_press(12, 4),
      click_release(12, 4), click_press(12, 10), click_release(12, 10), KEY_ESC},
     KEY_ESC, 0, 0, {"ITEM 0", "ITEM 1", "ITEM 2", "ITEM 3", "ITEM 4"}, 0},
    {"10 items: a press released on another line does nothing", 10,
     {click_press(12, 6), click_release(12, 7), KEY_ESC}, KEY_ESC, 0, 0,
     {"ITEM 0", "ITEM 1", "ITEM 2", "ITEM 3", "ITEM 4"}, 0},
    {"exactly as many items as rows", 5,
     {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_ENTER}, KEY_ENTER, 4, 0,
     {"ITEM 0", "ITEM 1", "ITEM 2", "ITEM 3", "ITEM 4"}, 4},
};

// Each case starts with a stale list_top and a screen full of '#', so it passes only if
// scroll_list resets the top and blanks the window's unused rows itself.
TEST(ScrollList, FromTheTop)
{
    for (const ListCase& test : list_cases) {
        windows_reset();
        list_top = 7;  // whatever an earlier list left
        TextWindow win = list_start;
        TextWindow outside = {0, 0, 80, 25, 0, 0, 0x07, 0, 0};
        std::string hashes(80, '#');
        for (int r = 0; r < 25; ++r)
            print_text_at(&outside, hashes.c_str(), 0, r);
        // The script has to finish with something that ends the list, since scroll_list is called
        // directly here and not through run_until_wait.
        script_key_array(test.keys.data(), static_cast<int>(test.keys.size()));
        int selection = -1;

        int k = scroll_list(&win, numbered_items(), test.count, &selection, BAR);

        EXPECT_EQ(k, test.returned) << test.name;
        EXPECT_EQ(selection, test.selection) << test.name;
        EXPECT_EQ(list_top, test.top) << test.name;
        expect_list_screen(test.name, test.rows, test.bar_row);
        // The cursor stands on the bar's first cell, as the next read shows it
        // (a click chooses on its release, after the last present).
        poll_key();
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(cursor_cell(), (std::pair{LIST_LEFT, LIST_TOP + test.bar_row})) << test.name;
        // Around the window nothing changed.
        EXPECT_EQ(row_text(LIST_TOP - 1), std::string(80, '#')) << test.name;
        EXPECT_EQ(row_text(LIST_TOP + LIST_ROWS), std::string(80, '#')) << test.name;
        for (int r = LIST_TOP; r < LIST_TOP + LIST_ROWS; ++r) {
            EXPECT_EQ(row_text(r, 0, LIST_LEFT), std::string(LIST_LEFT, '#')) << test.name;
            // Columns 30 to 79, the 50 cells right of the window.
            EXPECT_EQ(row_text(r, LIST_LEFT + LIST_WIDTH, 50), std::string(50, '#')) << test.name;
        }
    }
}

// Calling again with selection left as it was continues the same list; setting it to -1 is what
// starts a new one.
TEST(ScrollList, SecondCallResumesWhereTheFirstEnded)
{
    windows_reset();
    TextWindow win = list_start;
    const char* const* items = numbered_items();
    int selection = -1;
    script_keys({KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_ENTER});
    // Six downs leave selection 6 on the bottom row, so top is 6 - 4 = 2. These are assertions
    // because the second half counts on from here.
    ASSERT_EQ(scroll_list(&win, items, 10, &selection, BAR), KEY_ENTER);
    ASSERT_EQ(selection, 6);
    ASSERT_EQ(list_top, 2);

    // The list is not redrawn: what stands in the window stays (here a row
    // the caller overwrote), and only the selected row is printed again.
    print_text_at(&win, "CHANGED", 0, 1);
    script_keys({KEY_DOWN, KEY_ESC});
    EXPECT_EQ(scroll_list(&win, items, 10, &selection, BAR), KEY_ESC);
    EXPECT_EQ(selection, 7);
    EXPECT_EQ(list_top, 3);
    // Moving to item 7 scrolls by one, so "CHANGED" goes from row 1 to row 0. A full redraw would
    // show "ITEM 3" there.
    expect_list_screen("resumed", {"CHANGED", "ITEM 4", "ITEM 5", "ITEM 6", "ITEM 7"}, 4);
    EXPECT_EQ(cursor_cell(), (std::pair{LIST_LEFT, LIST_TOP + 4}));

    // Reset by the caller, the list starts again from the top.
    selection = -1;
    script_keys({KEY_ENTER});
    EXPECT_EQ(scroll_list(&win, items, 10, &selection, BAR), KEY_ENTER);
    EXPECT_EQ(list_top, 0);
    expect_list_screen("restarted", {"ITEM 0", "ITEM 1", "ITEM 2", "ITEM 3", "ITEM 4"}, 0);
}

TEST(ScrollList, RowScrolledInIsClearedFirst)
{
    // The row uncovered by a scroll still holds a long item; the short one
    // that replaces it must leave nothing of it.
    windows_reset();
    TextWindow win = list_start;
    const char* items[] = {"A", "B LONG SECOND ITEM", "C", "D", "E LONG FIFTH ITEM", "F"};
    int selection = -1;
    // The fifth down scrolls "F" into row 4, where "E LONG FIFTH ITEM" stood. Without clearing,
    // the row would read "F LONG FIFTH ITEM".
    script_keys({KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_ESC});
    EXPECT_EQ(scroll_list(&win, items, 6, &selection, 0x70), KEY_ESC);
    EXPECT_EQ(list_row(4), "F");

    // The same in the other direction: selection resumes at 5, and the fifth up brings "A" into
    // row 0 over "B LONG SECOND ITEM".
    script_keys({KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_UP, 0x1E61});
    EXPECT_EQ(scroll_list(&win, items, 6, &selection, 0x70), 'a');
    EXPECT_EQ(list_row(0), "A");
    EXPECT_EQ(list_row(1), "B LONG SECOND ITEM");
    EXPECT_EQ(row_attrs(LIST_TOP, LIST_LEFT, LIST_WIDTH), uniform_attrs(0x70));
    // The row the bar has just left must be back in the window's own attribute across its full
    // width.
    EXPECT_EQ(row_attrs(LIST_TOP + 1, LIST_LEFT, LIST_WIDTH), uniform_attrs(0x1F));
}
