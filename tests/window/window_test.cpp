/*
 * Checks text windows by drawing into the 80 x 25 screen array and comparing the result, cell by
 * cell, with tables of expected values. Tests that draw first call reset_screen, which restores
 * the window records and fills the screen with a marker, then call a window function and look at
 * the screen, the record or both. The window records and the screen are global and the calls
 * change them, so a test or loop pass that skipped the reset would start from what the one before
 * it left. The helpers cover both sides of a drawing call: what it had to write, and that nothing
 * outside that area was touched.
 */
#include <varn/console/console.h>
#include <varn/testing/window_fixture.h>
#include <varn/window/window.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <new>
#include <string>

using namespace varn;

// Untouched cells hold a marker, so that a written blank and a cell never
// written can be told apart.
static constexpr unsigned char MARK = '.';
// No test draws in this attribute or prints a '.', so either half of a cell gives away a stray
// write. Text or attributes added to the tables must keep clear of both values.
static constexpr unsigned char MARK_ATTR = 0x5A;

static void reset_screen()
{
    // The records go back to their start values first; the marker fill comes last so that it
    // covers whatever the reset leaves on the screen.
    windows_reset();
    for (int i = 0; i < SCREEN_BYTES; i += 2) {
        ScreenBuffer[i] = MARK;
        ScreenBuffer[i + 1] = MARK_ATTR;
    }
}

// Flattens a record to ints so that a single comparison covers the whole of it and a failure
// prints plain numbers. Tests rely on the order: index 6 is attr and index 8 is frame_attr.
static std::array<int, 9> fields(const TextWindow& w)
{
    return {w.left, w.top, w.width, w.height, w.cursor_col, w.cursor_row, w.attr, w.framed, w.frame_attr};
}

// Takes a string, not a char, because a glyph such as "─" is several bytes in UTF-8, and because
// the attribute rows repeat two-digit pairs such as "4F".
static std::string repeat(const char* glyph, int count)
{
    std::string s;
    for (int i = 0; i < count; ++i)
        s += glyph;
    return s;
}

// Checks every cell of the screen: a single-line box at (left, top) of the
// given size in frame_attr, blanks in attr inside it, markers elsewhere.
static testing::AssertionResult screen_is_box(int left, int top, int width, int height, int frame_attr,
                                              int attr)
{
    // Both edges are inclusive: left 24 and width 32 give right 55.
    int right = left + width - 1;
    int bottom = top + height - 1;
    for (int r = 0; r < SCREEN_ROWS; ++r) {
        for (int c = 0; c < SCREEN_COLUMNS; ++c) {
            // The marker is the expectation until the cell proves to lie in the box, so one loop
            // checks the box and everything around it.
            int ch = MARK;
            int at = MARK_ATTR;
            bool inside_cols = c >= left && c <= right;
            bool inside_rows = r >= top && r <= bottom;
            if (inside_cols && inside_rows) {
                at = frame_attr;
                // The top and bottom rows are decided before the side columns; otherwise a corner,
                // which is also in a side column, would be expected to hold 0xB3.
                if (r == top)
                    ch = c == left ? 0xDA : c == right ? 0xBF : 0xC4;
                else if (r == bottom)
                    ch = c == left ? 0xC0 : c == right ? 0xD9 : 0xC4;
                else if (c == left || c == right)
                    ch = 0xB3;
                else {
                    ch = ' ';
                    at = attr;
                }
            }
            // Stops at the first wrong cell. The int casts make the message show character codes
            // as numbers.
            if (char_at(c, r) != ch || attr_at(c, r) != at)
                return testing::AssertionFailure()
                       << "cell (" << c << ", " << r << ") holds " << int(char_at(c, r)) << "/"
                       << int(attr_at(c, r)) << ", expected " << ch << "/" << at;
        }
    }
    return testing::AssertionSuccess();
}

// Checks that every cell outside rows top..top+rows-1, columns left..left+cols-1
// still holds the marker.
static testing::AssertionResult untouched_outside(int left, int top, int cols, int rows)
{
    for (int r = 0; r < SCREEN_ROWS; ++r)
        for (int c = 0; c < SCREEN_COLUMNS; ++c) {
            // The far bounds are exclusive here, unlike right and bottom in screen_is_box. Cells
            // in the rectangle are skipped, not checked, so the caller has to compare those
            // itself.
            if (c >= left && c < left + cols && r >= top && r < top + rows)
                continue;
            if (char_at(c, r) != MARK || attr_at(c, r) != MARK_ATTR)
                return testing::AssertionFailure() << "cell (" << c << ", " << r << ") was written";
        }
    return testing::AssertionSuccess();
}

// Checks that every cell from the given cell number (row * 80 + column) to
// the end of the screen still holds the marker.
static testing::AssertionResult untouched_from(int cell)
{
    // Cell i takes bytes i * 2 for the character and i * 2 + 1 for the attribute; cell 81 is bytes
    // 162 and 163, at column 1 of row 1.
    for (int i = cell; i < SCREEN_COLUMNS * SCREEN_ROWS; ++i)
        if (ScreenBuffer[i * 2] != MARK || ScreenBuffer[i * 2 + 1] != MARK_ATTR)
            return testing::AssertionFailure() << "cell (" << i % 80 << ", " << i / 80 << ") was written";
    return testing::AssertionSuccess();
}

// ---------------------------------------------------------------------------
// The six windows

struct WindowCase {
    const char* name;
    TextWindow* win;
    std::array<int, 9> start;     // the fields in record order
    std::array<int, 4> interior;  // left, top, width, height once framed
};

// The interior is the start rectangle less one cell on each side: file_window goes from (9, 4), 62
// x 13, to (10, 5), 60 x 11. The zeros for full_screen are never compared, since the framing test
// skips it.
static const WindowCase window_cases[] = {
    {"full_screen", &full_screen, {0, 0, 80, 25, 0, 0, 0x07, 0, 0x00}, {0, 0, 0, 0}},
    {"file_window", &file_window, {9, 4, 62, 13, 0, 0, 0x1F, 0, 0x1F}, {10, 5, 60, 11}},
    {"menu_window", &menu_window, {24, 8, 32, 13, 0, 0, 0x1F, 0, 0x1F}, {25, 9, 30, 11}},
    {"notice_window", &notice_window, {24, 10, 32, 5, 0, 0, 0x2F, 0, 0x2F}, {25, 11, 30, 3}},
    {"title_window", &title_window, {0, 0, 80, 3, 0, 0, 0x0E, 0, 0x0E}, {1, 1, 78, 1}},
    {"entry_window", &entry_window, {19, 9, 32, 7, 0, 0, 0x60, 0, 0x60}, {20, 10, 30, 5}},
};

TEST(Windows, StartValues)
{
    reset_screen();
    for (const WindowCase& test : window_cases)
        EXPECT_EQ(fields(*test.win), test.start) << test.name;
}

TEST(Windows, FirstFrameDrawsBoxBlanksInteriorAndShrinksRecord)
{
    for (const WindowCase& test : window_cases) {
        if (test.win == &full_screen)
            continue;
        reset_screen();
        TextWindow* win = test.win;
        // A position other than (0, 0), so that the zeros expected below prove that framing homes
        // the output.
        win->cursor_col = 3;
        win->cursor_row = 2;

        frame_window(win);

        const auto& s = test.start;
        // The box is measured with the start values, because by now the record itself describes
        // the interior.
        EXPECT_TRUE(screen_is_box(s[0], s[1], s[2], s[3], s[8], s[6])) << test.name;
        const auto& in = test.interior;
        std::array<int, 9> expected = {in[0], in[1], in[2], in[3], 0, 0, s[6], 1, s[8]};
        EXPECT_EQ(fields(*win), expected) << test.name;
    }
}

TEST(Windows, FrameInFrameAttrInteriorInAttr)
{
    // All the framed windows start with attr equal to frame_attr, so a mix-up of the two would not
    // show there. Here they are set apart before framing.
    reset_screen();
    menu_window.frame_attr = 0x1E;
    menu_window.attr = 0x70;
    frame_window(&menu_window);
    EXPECT_TRUE(screen_is_box(24, 8, 32, 13, 0x1E, 0x70));
    // 34 cells from column 23 take in the box, columns 24 to 55, and one marker on either side.
    EXPECT_EQ(row_text(8, 23, 34), "." + std::string("┌") + repeat("─", 30) + "┐" + ".");
    EXPECT_EQ(row_text(9, 23, 34), ".│" + repeat(" ", 30) + "│.");
    EXPECT_EQ(row_text(20, 23, 34), ".└" + repeat("─", 30) + "┘.");
}

TEST(Windows, SecondFrameRedrawsSameBoxAndKeepsInterior)
{
    reset_screen();
    // The first call shrinks the record to (25, 9), 30 x 11. The second must work outward from
    // that to the same 32 x 13 box; shrinking again would give (26, 10), 28 x 9. The text printed
    // in between has to be gone afterwards, as the box check expects a blank interior.
    frame_window(&menu_window);
    print_text(&menu_window, "PLAY SCENARIO");
    put_cell(cell_offset(24, 8), 'x', 0x07);  // a damaged corner
    menu_window.cursor_row = 4;
    menu_window.frame_attr = 0x3B;  // shows that the frame really is drawn again

    frame_window(&menu_window);

    EXPECT_TRUE(screen_is_box(24, 8, 32, 13, 0x3B, 0x1F));
    std::array<int, 9> expected = {25, 9, 30, 11, 0, 0, 0x1F, 1, 0x3B};
    EXPECT_EQ(fields(menu_window), expected);
}

// ---------------------------------------------------------------------------
// print_text

struct PrintCase {
    // The end position may have a column equal to the width: the wrap waits for the next
    // character. That is why "abcde\nfg" in a window 5 wide ends on row 1; wrapping straight after
    // the "e" would let the newline move on to row 2.
    const char* name;
    int cursor_col, cursor_row;  // output position before
    const char* text;
    int end_col, end_row;        // output position after
    const char* rows[5];         // screen rows 5-9, columns 9-15
};

// A window of 5 x 3 at (10, 5); the expected rows show one marker column on
// either side and the two screen rows below it.
static const PrintCase print_cases[] = {
    {"fits", 0, 0, "abcde", 5, 0, {".abcde.", ".......", ".......", ".......", "......."}},
    {"width then newline", 0, 0, "abcde\nfg", 2, 1, {".abcde.", ".fg....", ".......", ".......", "......."}},
    {"two newlines leave one row", 0, 0, "abcde\n\nf", 1, 2,
     {".abcde.", ".......", ".f.....", ".......", "......."}},
    {"wrap", 0, 0, "abcdefg", 2, 1, {".abcde.", ".fg....", ".......", ".......", "......."}},
    {"cursor at width", 5, 0, "x", 1, 1, {".......", ".x.....", ".......", ".......", "......."}},
    {"from mid row", 3, 1, "abc", 1, 2, {".......", "....ab.", ".c.....", ".......", "......."}},
    {"empty", 2, 1, "", 2, 1, {".......", ".......", ".......", ".......", "......."}},
    {"newlines only", 3, 0, "\n\n", 0, 2, {".......", ".......", ".......", ".......", "......."}},
    {"past the bottom edge", 0, 2, "abcdefghijk", 1, 4,
     {".......", ".......", ".abcde.", ".fghij.", ".k....."}},
    {"control bytes are characters", 0, 0, "\r\t\x01\x1b\x7f\xdb", 1, 1,
     {".♪○☺←⌂.", ".█.....", ".......", ".......", "......."}},
};

// The window height does not stop the text. In "past the bottom edge", 11 characters from row 2
// fill rows 2 and 3 with five each and put the last on row 4, though the window has rows 0 to 2.
TEST(PrintText, WrapsAndRunsOnBelowTheWindow)
{
    for (const PrintCase& test : print_cases) {
        reset_screen();
        TextWindow win = {10, 5, 5, 3, 0, 0, 0x1E, 0, 0x1E};
        win.cursor_col = static_cast<int8_t>(test.cursor_col);
        win.cursor_row = static_cast<int8_t>(test.cursor_row);

        print_text(&win, test.text);

        EXPECT_EQ(win.cursor_col, test.end_col) << test.name;
        EXPECT_EQ(win.cursor_row, test.end_row) << test.name;
        for (int r = 0; r < 5; ++r) {
            EXPECT_EQ(row_text(5 + r, 9, 7), test.rows[r]) << test.name << ", screen row " << 5 + r;
            // The attribute expected follows from the character found: a marker must still have
            // its own attribute, and anything else must have the window's. A write of the
            // attribute alone therefore fails too.
            for (int c = 9; c < 16; ++c)
                EXPECT_EQ(attr_at(c, 5 + r), char_at(c, 5 + r) == MARK ? MARK_ATTR : 0x1E)
                    << test.name << ", cell (" << c << ", " << 5 + r << ")";
        }
        EXPECT_TRUE(untouched_outside(9, 5, 7, 5)) << test.name;
    }
}

TEST(PrintText, PastTheLastScreenRowIsDropped)
{
    reset_screen();
    // Two characters fit, in columns 78 and 79. The other six wrap to row 25 and are dropped, yet
    // the position still advances with them, to (6, 25).
    full_screen.cursor_col = 78;
    full_screen.cursor_row = 24;
    print_text(&full_screen, "abcdefgh");

    EXPECT_EQ(row_text(24, 76, 4), "..ab");
    EXPECT_EQ(row_attrs(24, 78, 2), "0707");
    EXPECT_EQ(full_screen.cursor_col, 6);
    EXPECT_EQ(full_screen.cursor_row, 25);
    // Nothing came round to the top of the screen; ASan guards the bytes past
    // the end of the array.
    EXPECT_TRUE(untouched_outside(78, 24, 2, 1));

    // A window wholly below the screen writes nothing at all.
    TextWindow low = {10, 20, 20, 3, 0, 10, 0x1F, 0, 0x1F};
    // The screen row is the window's top plus its cursor row, 20 + 10 = 30, past the last row, 24.
    // The cells written by the first call are the only ones that may differ from the marker.
    print_text(&low, "nothing shows");
    EXPECT_TRUE(untouched_outside(78, 24, 2, 1));
}

TEST(PrintText, AttributeIsTakenOnceBeforeTheFirstCharacter)
{
    reset_screen();
    // A record that lives in the screen itself: its attr field is the
    // character byte of cell (3, 20), the first cell the text writes.
    TextWindow* win = new (ScreenBuffer + cell_offset(0, 20)) TextWindow{3, 20, 10, 1, 0, 0, 0x1E, 0, 0};

    // Writing "A" turns attr from 0x1E into 0x41, so "B" and "C" come out in 0x1E only if the
    // attribute was read beforehand. The text starts at column 3 because cells 0 to 2 hold the
    // position and size fields.
    print_text(win, "ABC");

    EXPECT_EQ(win->attr, 'A');  // the field did change under the call
    EXPECT_EQ(attr_at(4, 20), 0x1E);
    EXPECT_EQ(attr_at(5, 20), 0x1E);
    EXPECT_EQ(row_text(20, 4, 2), "BC");
}

TEST(PrintText, AtSetsThePositionFirst)
{
    reset_screen();
    // Starts at (7, 3), away from the requested (2, 1), so that text printed at the old position
    // would be noticed. Position (2, 1) is screen cell (12, 6).
    TextWindow win = {10, 5, 20, 5, 7, 3, 0x1E, 0, 0x1E};
    print_text_at(&win, "hi", 2, 1);
    EXPECT_EQ(row_text(6, 11, 4), ".hi.");
    EXPECT_EQ(win.cursor_col, 4);
    EXPECT_EQ(win.cursor_row, 1);
    EXPECT_TRUE(untouched_outside(12, 6, 2, 1));
}

// ---------------------------------------------------------------------------
// print_centered

struct CenterCase {
    const char* name;
    TextWindow* win;
    bool framed;
    int cursor_row;
    const char* text;
    int column, row;  // screen cell of the first character
};

// The column is the window's left plus half the spare width, rounded down: "hello" gives (80 - 5)
// / 2 = 37, and "QUIT" in the framed menu gives 25 + (30 - 4) / 2 = 38. Framed windows are
// measured by their interior, so the title bar counts 78 columns, not 80.
static const CenterCase center_cases[] = {
    {"title bar", &title_window, true, 0, "SELECT SCENARIO", 32, 1},
    {"odd difference", &full_screen, false, 3, "hello", 37, 3},
    {"even difference", &menu_window, true, 2, "QUIT", 38, 11},
};

TEST(PrintCentered, StartsAtHalfTheSpareWidthOnTheCurrentRow)
{
    for (const CenterCase& test : center_cases) {
        reset_screen();
        if (test.framed)
            frame_window(test.win);
        // The column set here must have no effect; the row must be kept.
        test.win->cursor_col = 9;
        test.win->cursor_row = static_cast<int8_t>(test.cursor_row);
        int length = static_cast<int>(std::strlen(test.text));

        print_centered(test.win, test.text);

        EXPECT_EQ(row_text(test.row, test.column, length), test.text) << test.name;
        EXPECT_EQ(test.win->cursor_row, test.cursor_row) << test.name;
        EXPECT_EQ(test.win->left + test.win->cursor_col, test.column + length) << test.name;
        // The cell before the text still holds what was there, a blank from framing or a marker,
        // so centring does not pad with spaces.
        EXPECT_EQ(char_at(test.column - 1, test.row), test.framed ? ' ' : MARK) << test.name;
    }
}

struct WideCase {
    int length;
    int column;  // (80 - length) / 2, truncated toward zero
};

// Division truncates toward zero, so 81 gives -1 / 2 = 0 and loses nothing, while 82 and 83 both
// give -1.
static const WideCase wide_cases[] = {{81, 0}, {82, -1}, {83, -1}, {84, -2}};

TEST(PrintCentered, TextWiderThanTheScreenDropsCellsBeforeIt)
{
    // On row 0 a negative column lies before the start of the screen: those
    // cells are dropped, the rest runs on and wraps into row 1.
    for (const WideCase& test : wide_cases) {
        reset_screen();
        std::string text;
        for (int i = 0; i < test.length; ++i)
            text += static_cast<char>('A' + i % 26);

        print_centered(&full_screen, text.c_str());

        int dropped = -test.column;
        // What is neither dropped nor on row 0 lands on row 1. For 84 characters, column -2 drops
        // 2, row 0 takes 80 and 2 wrap.
        int wrapped = test.length - dropped - 80;
        EXPECT_EQ(row_text(0), text.substr(static_cast<size_t>(dropped), 80)) << test.length;
        // Reads one cell further than the wrapped text, to see that the marker after it survives.
        EXPECT_EQ(row_text(1, 0, wrapped + 1), text.substr(static_cast<size_t>(dropped + 80)) + ".")
            << test.length;
        EXPECT_EQ(full_screen.cursor_col, wrapped) << test.length;
        EXPECT_EQ(full_screen.cursor_row, 1) << test.length;
        EXPECT_TRUE(untouched_from(80 + wrapped)) << test.length;
    }
}

TEST(PrintCentered, TextWiderThanAnInnerWindowDropsCellsLeftOfTheScreen)
{
    // The framed title bar starts at screen column 1: a text of 83 gives
    // column -2, screen column -1, which is dropped rather than written over
    // the end of the row above.
    reset_screen();
    frame_window(&title_window);
    std::string text(83, 'Z');
    print_centered(&title_window, text.c_str());
    // Screen column -1 of row 1 has the same offset, 158, as column 79 of row 0, so a character
    // not dropped would overwrite this corner of the frame.
    EXPECT_EQ(char_at(79, 0), 0xBF);
    EXPECT_EQ(row_text(1, 0, 3), "ZZZ");  // from screen column 0 on, over the frame as placed
    EXPECT_EQ(title_window.cursor_row, 1);
}

// ---------------------------------------------------------------------------
// print_number

struct NumberCase {
    int value;
    const char* text;
};

// The low 16 bits are read as a signed number: 100000 - 131072 = -31072, and -32769 + 65536 =
// 32767.
static const NumberCase number_cases[] = {
    {0, "0"},          {7, "7"},           {10, "10"},          {-1, "-1"},
    {1234, "1234"},    {32767, "32767"},   {-32768, "-32768"},  {-10, "-10"},
    // Beyond 16 bits the value is taken as its low 16 bits, signed.
    {32768, "-32768"}, {65535, "-1"},      {65536, "0"},        {-32769, "32767"},
    {100000, "-31072"}, {-100000, "31072"},
};

TEST(PrintNumber, SignedSixteenBitDecimal)
{
    for (const NumberCase& test : number_cases) {
        reset_screen();
        TextWindow win = {4, 2, 20, 3, 1, 1, 0x1E, 0, 0x1E};
        print_number(&win, test.value);
        int length = static_cast<int>(std::strlen(test.text));
        // Position (1, 1) in a window at (4, 2) is screen cell (5, 3). Reading from column 4 takes
        // in a marker on both sides, which rules out padding and extra digits.
        EXPECT_EQ(row_text(3, 4, length + 2), "." + std::string(test.text) + ".") << test.value;
        EXPECT_EQ(win.cursor_col, 1 + length) << test.value;
        EXPECT_TRUE(untouched_outside(5, 3, length, 1)) << test.value;
    }
}

TEST(PrintNumber, AtSetsThePositionFirst)
{
    reset_screen();
    TextWindow win = {4, 2, 20, 3, 9, 2, 0x1E, 0, 0x1E};
    // The sign counts as a character: three cells from column 3 leave the position at column 6.
    print_number_at(&win, -42, 3, 0);
    EXPECT_EQ(row_text(2, 6, 5), ".-42.");
    EXPECT_EQ(row_attrs(2, 7, 3), "1E1E1E");
    EXPECT_EQ(win.cursor_col, 6);
    EXPECT_EQ(win.cursor_row, 0);
}

// ---------------------------------------------------------------------------
// Rows, clearing and boxes

TEST(SetRowAttr, RecoloursTheFullRowAndKeepsText)
{
    reset_screen();
    frame_window(&menu_window);
    print_text_at(&menu_window, "CONTINUE SAVED GAME", 2, 3);
    unsigned char before[SCREEN_BYTES];
    std::memcpy(before, ScreenBuffer, sizeof before);

    // Row 3 is counted from the interior, which starts at screen row 9, so screen row 12 changes.
    // The frame cells at both ends keep 0x1F.
    set_row_attr(&menu_window, 3, HIGHLIGHT_ATTR);

    EXPECT_EQ(row_attrs(12, 24, 32), "1F" + repeat("4F", 30) + "1F");
    EXPECT_EQ(row_text(12, 25, 30), "  CONTINUE SAVED GAME" + repeat(" ", 9));
    for (int i = 0; i < SCREEN_BYTES; ++i) {
        // Attributes are the odd bytes and a screen row is 160 bytes, so this picks the attributes
        // of columns 25 to 54 on row 12. The remaining bytes must equal the copy taken before the
        // call.
        bool painted = i % 2 == 1 && i / 160 == 12 && (i % 160) / 2 >= 25 && (i % 160) / 2 < 55;
        if (!painted) {
            ASSERT_EQ(ScreenBuffer[i], before[i]) << "byte " << i;
        }
    }
    // Still where the text ended, 2 + 19 = 21: recolouring a row does not move the output, whereas
    // clear_row does.
    EXPECT_EQ(menu_window.cursor_col, 21);
    EXPECT_EQ(menu_window.cursor_row, 3);
}

TEST(SetRowAttr, RowBelowTheScreenIsDropped)
{
    reset_screen();
    set_row_attr(&full_screen, 24, 0x4F);
    EXPECT_EQ(row_attrs(24), repeat("4F", 80));
    // Row 25 would begin at byte 4000, just past the end of the screen array.
    set_row_attr(&full_screen, 25, 0x4F);
    EXPECT_TRUE(untouched_outside(0, 24, 80, 1));
}

TEST(ClearRow, BlanksOneRowInAttrAndMovesOutputThere)
{
    reset_screen();
    frame_window(&menu_window);
    print_text_at(&menu_window, "BEGIN NEW GAME", 0, 1);
    print_text_at(&menu_window, "PLAY SCENARIO", 4, 3);
    // Set to a row other than the one cleared, so that the final row 3 must come from the
    // argument. The new attr shows that the blanks take the record's colour at the time of the
    // call.
    menu_window.cursor_row = 6;
    menu_window.attr = 0x17;

    clear_row(&menu_window, 3);

    EXPECT_EQ(row_text(12, 24, 32), "│" + repeat(" ", 30) + "│");
    EXPECT_EQ(row_attrs(12, 24, 32), "1F" + repeat("17", 30) + "1F");
    EXPECT_EQ(row_text(10, 25, 14), "BEGIN NEW GAME");
    EXPECT_EQ(menu_window.cursor_col, 0);
    EXPECT_EQ(menu_window.cursor_row, 3);
}

TEST(ClearWindow, BlanksEveryCellInAttrAndHomesOutput)
{
    reset_screen();
    frame_window(&menu_window);
    print_text_at(&menu_window, "DESIGN MAP", 4, 7);
    menu_window.attr = 0x17;

    clear_window(&menu_window);

    // The frame keeps 0x1F while the interior turns 0x17, so clearing stays inside the shrunken
    // record.
    EXPECT_TRUE(screen_is_box(24, 8, 32, 13, 0x1F, 0x17));
    EXPECT_EQ(menu_window.cursor_col, 0);
    EXPECT_EQ(menu_window.cursor_row, 0);
}

struct BoxCase {
    const char* name;
    int left, top, width, height;
    const char* rows[5];  // from (left - 1, top - 1), width + 1 or + 2 glyphs
};

// A null row ends the list early, for boxes with fewer than five screen rows to show. The dots
// inside a box are markers that draw_box has to leave alone.
static const BoxCase box_cases[] = {
    {"2 x 2", 1, 1, 2, 2, {"....", ".┌┐.", ".└┘.", "....", nullptr}},
    {"5 x 3", 1, 1, 5, 3, {".......", ".┌───┐.", ".│...│.", ".└───┘.", "......."}},
    {"3 x 4", 1, 1, 3, 4, {".....", ".┌─┐.", ".│.│.", ".│.│.", ".└─┘."}},
    {"bottom right corner", 76, 22, 4, 3, {".....", ".┌──┐", ".│..│", ".└──┘", nullptr}},
};

TEST(DrawBox, SingleLineBoxLeavesInsideAlone)
{
    for (const BoxCase& test : box_cases) {
        reset_screen();
        draw_box(test.left, test.top, test.width, test.height, 0x4E);
        // A box that ends at the right edge has no column after it: 76 + 4 = 80, so one glyph
        // fewer is read.
        int shown = test.left + test.width < SCREEN_COLUMNS ? test.width + 2 : test.width + 1;
        for (int r = 0; r < 5 && test.rows[r]; ++r) {
            int row = test.top - 1 + r;
            EXPECT_EQ(row_text(row, test.left - 1, shown), test.rows[r]) << test.name << ", row " << row;
            for (int c = test.left - 1; c < test.left - 1 + shown; ++c)
                EXPECT_EQ(attr_at(c, row), char_at(c, row) == MARK ? MARK_ATTR : 0x4E)
                    << test.name << ", cell (" << c << ", " << row << ")";
        }
        // The rectangle itself is skipped here; the loop above has compared it, inside cells
        // included.
        EXPECT_TRUE(untouched_outside(test.left, test.top, test.width, test.height)) << test.name;
    }
}

// ---------------------------------------------------------------------------
// Offsets

struct OffsetCase {
    int column, row;
    unsigned offset;
};

// The offset is (row * 80 + column) * 2, modulo 65536: column -1 on row 0 gives -2, which becomes
// 65534, and row 410 gives 65600 - 65536 = 64. A column of -1 on row 1 is no special case; it is
// the last cell of row 0, 158.
static const OffsetCase offset_cases[] = {
    {0, 0, 0},       {1, 0, 2},       {79, 0, 158},    {0, 1, 160},  {79, 24, 3998},
    {0, 25, 4000},   {-1, 0, 65534},  {-1, 1, 158},    {0, -1, 65376},
    // Offsets are 16-bit: 410 rows down comes round to 64.
    {0, 410, 64},    {32, 409, 65504},
};

TEST(CellOffset, SixteenBitArithmetic)
{
    for (const OffsetCase& test : offset_cases)
        EXPECT_EQ(cell_offset(test.column, test.row), test.offset) << test.column << ", " << test.row;
}

TEST(CellOffset, WindowCursorOffsetAddsWindowOrigin)
{
    reset_screen();
    frame_window(&menu_window);
    menu_window.cursor_col = 2;
    menu_window.cursor_row = 3;
    // Framing moved the origin to (25, 9), so position (2, 3) is column 27 of row 12.
    EXPECT_EQ(window_cursor_offset(&menu_window), (12 * 80 + 27) * 2);
    // Negative positions are added as signed numbers: 5 - 6 = -1 and 5 - 5 = 0, the cell just
    // before the screen.
    TextWindow negative = {5, 5, 10, 10, -6, -5, 0x07, 0, 0};
    EXPECT_EQ(window_cursor_offset(&negative), 65534);
}
