#include <varn/testing/window_fixture.h>
#include <varn/console/console.h>
#include <varn/window/scroll.h>
#include <varn/window/window.h>

#include <gtest/gtest.h>

#include <cstring>

using namespace varn;

// Every byte of the screen different from its neighbours, so that any cell
// copied from the wrong place shows.
static void fill_pattern()
{
    for (int i = 0; i < SCREEN_BYTES; ++i)
        ScreenBuffer[i] = static_cast<unsigned char>((i * 7 + i / 160) % 251 + 1);
}

// A fresh console with the pattern on screen, and a copy of it in before.
static void patterned_screen(unsigned char (&before)[SCREEN_BYTES])
{
    windows_reset();
    fill_pattern();
    std::memcpy(before, ScreenBuffer, sizeof before);
}

struct ScrollCase {
    const char* name;
    TextWindow win;
    int direction;
    int shift_col;  // where a window cell's new contents come from: (c - shift_col, r - shift_row)
    int shift_row;
};

// Window rows and columns relative to the window; the kept row or column is
// the one whose source would lie outside the window.
static const ScrollCase scroll_cases[] = {
    {"up", {10, 5, 20, 6, 0, 0, 0x1F, 0, 0x1F}, 0, 0, -1},
    {"right", {10, 5, 20, 6, 0, 0, 0x1F, 0, 0x1F}, 1, 1, 0},
    {"down", {10, 5, 20, 6, 0, 0, 0x1F, 0, 0x1F}, 2, 0, 1},
    {"left", {10, 5, 20, 6, 0, 0, 0x1F, 0, 0x1F}, 3, -1, 0},
    {"up full screen", {0, 0, 80, 25, 0, 0, 0x07, 0, 0}, 0, 0, -1},
    {"down full screen", {0, 0, 80, 25, 0, 0, 0x07, 0, 0}, 2, 0, 1},
    {"right one column", {40, 3, 1, 4, 0, 0, 0x1F, 0, 0x1F}, 1, 1, 0},
    {"down at right edge", {60, 20, 20, 5, 0, 0, 0x1F, 0, 0x1F}, 2, 0, 1},
    {"up height 1", {10, 5, 20, 1, 0, 0, 0x1F, 0, 0x1F}, 0, 0, -1},
    {"down height 1", {10, 5, 20, 1, 0, 0, 0x1F, 0, 0x1F}, 2, 0, 1},
    // Rows below the screen: nothing is read from or written to them.
    {"up past bottom", {10, 22, 20, 6, 0, 0, 0x1F, 0, 0x1F}, 0, 0, -1},
    {"down past bottom", {10, 22, 20, 6, 0, 0, 0x1F, 0, 0x1F}, 2, 0, 1},
    {"left past bottom", {10, 23, 20, 6, 0, 0, 0x1F, 0, 0x1F}, 3, -1, 0},
};

TEST(ScrollWindow, ShiftsWindowCellsAndNothingElse)
{
    for (const ScrollCase& test : scroll_cases) {
        unsigned char before[SCREEN_BYTES];
        patterned_screen(before);
        TextWindow win = test.win;
        win.cursor_col = 3;
        win.cursor_row = 2;

        scroll_window(&win, test.direction);

        EXPECT_EQ(win.cursor_col, 3) << test.name;
        EXPECT_EQ(win.cursor_row, 2) << test.name;
        int failures = 0;
        for (int r = 0; r < SCREEN_ROWS && failures < 5; ++r) {
            for (int c = 0; c < SCREEN_COLUMNS && failures < 5; ++c) {
                int wc = c - win.left;
                int wr = r - win.top;
                int from_c = c;
                int from_r = r;
                bool inside = wc >= 0 && wc < win.width && wr >= 0 && wr < win.height;
                int source_wc = wc - test.shift_col;
                int source_wr = wr - test.shift_row;
                bool source_inside = source_wc >= 0 && source_wc < win.width && source_wr >= 0 &&
                                     source_wr < win.height && r - test.shift_row < SCREEN_ROWS;
                if (inside && source_inside) {
                    from_c = c - test.shift_col;
                    from_r = r - test.shift_row;
                }
                int at = (r * SCREEN_COLUMNS + c) * 2;
                int from = (from_r * SCREEN_COLUMNS + from_c) * 2;
                if (ScreenBuffer[at] != before[from] || ScreenBuffer[at + 1] != before[from + 1]) {
                    ADD_FAILURE() << test.name << ": cell (" << c << ", " << r
                                  << ") should hold the old cell (" << from_c << ", " << from_r
                                  << ")";
                    ++failures;
                }
            }
        }
    }
}

TEST(ScrollWindow, NeighbouringRowsOrColumnsEndEqual)
{
    // The caller sees the uncovered edge doubled: the row or column that
    // kept its cells next to the one that received them.
    windows_reset();
    fill_pattern();
    TextWindow win = {10, 5, 20, 6, 0, 0, 0x1F, 0, 0x1F};
    scroll_window(&win, 2);
    EXPECT_EQ(row_text(5, 10, 20), row_text(6, 10, 20));
    EXPECT_EQ(row_attrs(5, 10, 20), row_attrs(6, 10, 20));

    fill_pattern();
    scroll_window(&win, 1);
    for (int r = 5; r < 11; ++r) {
        EXPECT_EQ(char_at(10, r), char_at(11, r)) << "row " << r;
        EXPECT_EQ(attr_at(10, r), attr_at(11, r)) << "row " << r;
    }

    fill_pattern();
    scroll_window(&win, 3);
    for (int r = 5; r < 11; ++r) {
        EXPECT_EQ(char_at(28, r), char_at(29, r)) << "row " << r;
        EXPECT_EQ(attr_at(28, r), attr_at(29, r)) << "row " << r;
    }
}

TEST(ScrollWindow, FramedWindowScrollsInteriorOnly)
{
    windows_reset();
    frame_window(&file_window);
    for (int r = 0; r < file_window.height; ++r)
        print_number_at(&file_window, r, 0, r);
    unsigned char before[SCREEN_BYTES];
    std::memcpy(before, ScreenBuffer, sizeof before);

    scroll_window(&file_window, 0);

    EXPECT_EQ(row_text(5, 10, 2), "1 ");
    EXPECT_EQ(row_text(14, 10, 2), "10");
    EXPECT_EQ(row_text(15, 10, 2), "10");  // the last row keeps its cells
    // The frame rows and columns around the interior are as before.
    for (int c = 9; c <= 70; ++c) {
        EXPECT_EQ(char_at(c, 4), before[(4 * 80 + c) * 2]);
        EXPECT_EQ(char_at(c, 16), before[(16 * 80 + c) * 2]);
    }
    for (int r = 4; r <= 16; ++r) {
        EXPECT_EQ(char_at(9, r), before[(r * 80 + 9) * 2]);
        EXPECT_EQ(char_at(70, r), before[(r * 80 + 70) * 2]);
    }
}

TEST(ScrollWindow, OtherDirectionsDoNothing)
{
    for (int direction : {4, -1, 5, 100, -100}) {
        unsigned char before[SCREEN_BYTES];
        patterned_screen(before);
        TextWindow win = {10, 5, 20, 6, 0, 0, 0x1F, 0, 0x1F};
        scroll_window(&win, direction);
        EXPECT_EQ(std::memcmp(before, ScreenBuffer, sizeof before), 0) << "direction " << direction;
    }
}

struct MoveCase {
    const char* name;
    unsigned source;
    unsigned destination;
    int count;
};

static const MoveCase move_cases[] = {
    {"source after destination, overlapping", 10, 0, 40},
    {"source before destination, overlapping", 0, 10, 40},
    {"overlap by one byte upward", 100, 99, 20},
    {"overlap by one byte downward", 99, 100, 20},
    {"disjoint", 2000, 100, 160},
    {"same place", 300, 300, 50},
    {"whole screen less a row", 160, 0, SCREEN_BYTES - 160},
    {"zero bytes", 10, 0, 0},
    {"negative count", 10, 0, -2},
    {"source running off the end", 3990, 3980, 40},
    {"destination running off the end", 3980, 3990, 40},
    {"source far outside", 65534, 0, 40},
    {"destination far outside", 0, 65534, 40},
};

TEST(MoveCells, CopiesLikeMemmoveInsideTheScreen)
{
    for (const MoveCase& test : move_cases) {
        unsigned char old[SCREEN_BYTES];
        patterned_screen(old);
        // The model: every byte whose source and destination both lie on
        // the screen takes the old value of its source.
        unsigned char expected[SCREEN_BYTES];
        std::memcpy(expected, old, sizeof expected);
        for (int i = 0; i < test.count; ++i) {
            unsigned s = test.source + static_cast<unsigned>(i);
            unsigned d = test.destination + static_cast<unsigned>(i);
            if (s < SCREEN_BYTES && d < SCREEN_BYTES)
                expected[d] = old[s];
        }

        move_cells(test.source, test.destination, test.count);

        for (int i = 0; i < SCREEN_BYTES; ++i) {
            if (ScreenBuffer[i] != expected[i]) {
                ADD_FAILURE() << test.name << ": first wrong byte " << i;
                break;
            }
        }
    }
}
