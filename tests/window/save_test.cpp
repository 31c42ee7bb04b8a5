/*
 * Checks that the screen cells under a window can be saved and later put back exactly. The tests
 * work on the shared ScreenBuffer: reset the windows, fill the screen with a pattern, save, draw
 * over it or wipe it, restore, then compare with a copy taken beforehand. The pattern must go in
 * before the save, since it is what makes a shifted or missing cell visible. Between them the
 * tests cover framing after the save, clipping at the screen's edges, and a window that moves
 * before the restore.
 */
#include <varn/console/console.h>
#include <varn/testing/window_fixture.h>
#include <varn/window/window.h>

#include <gtest/gtest.h>

#include <cstring>

using namespace varn;

// Every cell different from its neighbours, in character and attribute, so
// that a cell put back in the wrong place shows.
static void fill_pattern(unsigned char* cells)
{
    // Characters repeat after 90 cells and attributes after 251, so the pair repeats only after
    // 22590, far more than the 2000 on screen. Characters run from '!' to 'z' and are never 0.
    for (int i = 0; i < SCREEN_BYTES; i += 2) {
        cells[i] = static_cast<unsigned char>('!' + (i / 2) % 90);
        cells[i + 1] = static_cast<unsigned char>((i / 2) % 251);
    }
}

// The first cell at which two screens differ, as "column,row", or "".
static std::string first_difference(const unsigned char* a, const unsigned char* b)
{
    // Two bytes make a cell, so a differing character or attribute names the same place: byte 1649
    // is cell 824, reported as "24,10".
    for (int i = 0; i < SCREEN_BYTES; ++i)
        if (a[i] != b[i])
            return std::to_string(i / 2 % SCREEN_COLUMNS) + "," + std::to_string(i / 2 / SCREEN_COLUMNS);
    return "";
}

TEST(SaveWindow, NoticeOverAListComesOffCellForCell)
{
    windows_reset();
    fill_pattern(ScreenBuffer);
    unsigned char before[SCREEN_BYTES];
    std::memcpy(before, ScreenBuffer, sizeof before);

    static SavedCells under;
    save_window(&notice_window, &under);  // not framed yet: the frame's cells are its rectangle's
    frame_window(&notice_window);
    print_centered(&notice_window, "WELL PLAYED");
    // The pattern holds neither value at these cells, so the notice really was drawn; otherwise
    // the comparison after the restore could pass with nothing to undo.
    ASSERT_EQ(char_at(24, 10), 0xDA);
    ASSERT_EQ(attr_at(30, 11), 0x2F);

    restore_window(&under);
    EXPECT_EQ(first_difference(ScreenBuffer, before), "");
    // The window stays as framing left it; only cells came back.
    EXPECT_EQ(notice_window.left, 25);
    EXPECT_EQ(notice_window.framed, 1);
}

TEST(SaveWindow, CoversTheRectangleAndTheFrameOnceFramed)
{
    struct Case {
        const char* what;
        TextWindow win;
        int left, top, width, height;  // the rectangle saved
    };
    // Expected rectangles are clipped to the screen after the frame is added: the framed window at
    // column 0 spans columns -1 to 10, which leaves 0 to 10, width 11. When nothing is left in one
    // direction, both width and height are 0.
    const Case cases[] = {
        {"unframed menu_window", {24, 8, 32, 13, 0, 0, 0x1F, 0, 0x1F}, 24, 8, 32, 13},
        {"framed menu_window (its interior)", {25, 9, 30, 11, 0, 0, 0x1F, 1, 0x1F}, 24, 8, 32, 13},
        {"framed title_window at the top edge", {1, 1, 78, 1, 0, 0, 0x0E, 1, 0x0E}, 0, 0, 80, 3},
        {"the whole screen", {0, 0, 80, 25, 0, 0, 0x07, 0, 0}, 0, 0, 80, 25},
        {"past the right and bottom edges", {70, 20, 20, 10, 0, 0, 0x07, 0, 0}, 70, 20, 10, 5},
        {"before the left and top edges", {-5, -2, 10, 4, 0, 0, 0x07, 0, 0}, 0, 0, 5, 2},
        {"framed at column 0 (frame off screen)", {0, 5, 10, 3, 0, 0, 0x07, 1, 0}, 0, 4, 11, 5},
        {"wholly off the screen", {90, 3, 10, 4, 0, 0, 0x07, 0, 0}, 80, 3, 0, 0},
        {"no columns", {10, 3, 0, 4, 0, 0, 0x07, 0, 0}, 10, 3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        windows_reset();
        fill_pattern(ScreenBuffer);
        static SavedCells saved;
        // The static save outlives each case, so it is overwritten to keep an earlier case's
        // values from passing for this one's.
        std::memset(&saved, 0xEE, sizeof saved);
        save_window(&c.win, &saved);
        EXPECT_EQ(saved.left, c.left);
        EXPECT_EQ(saved.top, c.top);
        EXPECT_EQ(saved.width, c.width);
        EXPECT_EQ(saved.height, c.height);
        // The saved cells are the screen's, row after row.
        for (int r = 0; r < saved.height; ++r)
            for (int col = 0; col < saved.width; ++col) {
                int from = ((c.top + r) * SCREEN_COLUMNS + c.left + col) * 2;
                // Saved rows are packed at the clipped width, not the screen's: with width 32, row
                // 1 starts at byte 64.
                int to = (r * saved.width + col) * 2;
                ASSERT_EQ(saved.cells[to], ScreenBuffer[from]) << "cell " << col << "," << r;
                ASSERT_EQ(saved.cells[to + 1], ScreenBuffer[from + 1]) << "cell " << col << "," << r;
            }

        // Put back over a blank screen: those cells and no others.
        unsigned char pattern[SCREEN_BYTES];
        std::memcpy(pattern, ScreenBuffer, sizeof pattern);
        std::memset(ScreenBuffer, 0, sizeof ScreenBuffer);
        restore_window(&saved);
        for (int r = 0; r < SCREEN_ROWS; ++r)
            for (int col = 0; col < SCREEN_COLUMNS; ++col) {
                // For an empty rectangle no cell is inside, so the restore must leave the whole
                // screen at zero.
                bool inside = col >= c.left && col < c.left + c.width && r >= c.top && r < c.top + c.height;
                int i = (r * SCREEN_COLUMNS + col) * 2;
                ASSERT_EQ(ScreenBuffer[i], inside ? pattern[i] : 0) << "cell " << col << "," << r;
                ASSERT_EQ(ScreenBuffer[i + 1], inside ? pattern[i + 1] : 0) << "cell " << col << "," << r;
            }
    }
}

TEST(SaveWindow, RestoresWhereTakenAndTouchesNothingElse)
{
    windows_reset();
    fill_pattern(ScreenBuffer);
    unsigned char before[SCREEN_BYTES];
    std::memcpy(before, ScreenBuffer, sizeof before);
    set_cursor_position(7, 3);
    TextWindow win = {10, 2, 6, 3, 4, 1, 0x1F, 0, 0x1F};
    const TextWindow kept = win;

    static SavedCells saved;
    save_window(&win, &saved);
    EXPECT_EQ(first_difference(ScreenBuffer, before), "") << "saving changed the screen";
    // The window moves and writes elsewhere; the save still goes back to 10,2.
    clear_window(&win);
    win.left = 40;
    clear_window(&win);
    restore_window(&saved);
    for (int r = 2; r < 5; ++r) {
        EXPECT_EQ(row_text(r, 10, 6), row_text(r, 10, 6, before)) << "row " << r;
        EXPECT_EQ(row_attrs(r, 10, 6), row_attrs(r, 10, 6, before)) << "row " << r;
        EXPECT_EQ(row_text(r, 40, 6), "      ") << "row " << r;  // the window's later cells stay
    }
    EXPECT_EQ(cursor_position.column, 7);
    EXPECT_EQ(cursor_position.row, 3);
    // The test moved left itself, and the cursor fields are set back too, so the comparison below
    // is about the remaining fields.
    win.left = 10;
    win.cursor_col = 4;
    win.cursor_row = 1;
    EXPECT_EQ(std::memcmp(&win, &kept, sizeof win), 0);
}
