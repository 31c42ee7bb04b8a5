/*
 * Checks enter_text by scripting key words, letting it run in entry_window and reading back the
 * buffer, the screen cells and the cursor. The table's scripts end with Enter or Esc, so the call
 * returns and its result can be compared. The layout test gives no ending key and inspects the
 * window while the call still waits. Both tests reset the windows and set the script before they
 * call enter_text.
 */
#include <varn/testing/window_fixture.h>
#include <varn/console/console.h>
#include <varn/controls/entry.h>
#include <varn/window/keys.h>
#include <varn/window/window.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace varn;

// entry_window's interior once framed: 30 x 5 cells from screen (20, 10).
static constexpr int ENTRY_LEFT = 20;
static constexpr int ENTRY_TOP = 10;
static constexpr int ENTRY_WIDTH = 30;

// Text of one interior row, counted from 0, without its trailing blanks, so a blank typed at the
// end would not show here.
static std::string entry_row(int row)
{
    std::string text = row_text(ENTRY_TOP + row, ENTRY_LEFT, ENTRY_WIDTH);
    // On a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text
    // is erased and the result is empty.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// Key words of printable characters, as the keyboard delivers them.
static std::vector<int> typed(const char* text)
{
    std::vector<int> words;
    // Every word gets the same high byte, 0x10, whatever the letter: 'H' becomes 0x1048. Expected
    // texts therefore rest on the low byte alone. The cast keeps a byte above 127 from spreading
    // its sign into the high bits.
    for (const char* p = text; *p; ++p)
        words.push_back(0x1000 | static_cast<unsigned char>(*p));
    return words;
}

// Joins key scripts in the table below. A bare braced list cannot be an operand, which is why the
// rows spell out std::vector<int>{...}.
static std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct EntryCase {
    const char* name;
    // Characters without the terminator; it must stay below 64, the size of the test's buffer, to
    // leave room for that terminator.
    int max_length;
    std::vector<int> keys;
    int returned;
    const char* text;  // in the buffer and on row 3
};

// Each script ends with the one key that makes enter_text return. In the limit-3 row, D is
// refused, Backspace leaves AB, X makes ABX and Y is refused. In the limit-60 row 30 of the 36
// characters are kept, and 40 Backspaces must stop at the empty field before Q is typed.
static const EntryCase entry_cases[] = {
    {"Enter returns the text", 8, typed("HELLO") + std::vector<int>{KEY_ENTER}, KEY_ENTER, "HELLO"},
    {"Enter at once gives an empty text", 8, {KEY_ENTER}, KEY_ENTER, ""},
    {"Esc keeps the text", 8, typed("HI") + std::vector<int>{KEY_ESC}, KEY_ESC, "HI"},
    {"eight characters fit, the ninth is ignored", 8,
     typed("ABCDEFGHI") + std::vector<int>{KEY_ENTER}, KEY_ENTER, "ABCDEFGH"},
    {"room again after a Backspace at the limit", 3,
     typed("ABCD") + std::vector<int>{KEY_BACKSPACE} + typed("XY") + std::vector<int>{KEY_ENTER},
     KEY_ENTER, "ABX"},
    {"Backspace on an empty field does nothing", 8,
     std::vector<int>{KEY_BACKSPACE, KEY_BACKSPACE} + typed("A") + std::vector<int>{KEY_ENTER},
     KEY_ENTER, "A"},
    {"Backspace takes the last character back", 8,
     typed("ABC") + std::vector<int>{KEY_BACKSPACE, KEY_BACKSPACE} + typed("Z") +
         std::vector<int>{KEY_ENTER},
     KEY_ENTER, "AZ"},
    {"Backspace empties the field", 8,
     typed("AB") + std::vector<int>{KEY_BACKSPACE, KEY_BACKSPACE, KEY_BACKSPACE, KEY_ESC}, KEY_ESC, ""},
    {"a blank is refused", 8, typed("A B") + std::vector<int>{KEY_ENTER}, KEY_ENTER, "AB"},
    {"the lowest and highest accepted characters", 8,
     std::vector<int>{0x0221, 0x007F} + std::vector<int>{KEY_ENTER}, KEY_ENTER, "!\x7F"},
    {"characters above 127 are refused", 8,
     typed("A") + std::vector<int>{0x0080, 0x00E9, 0x00FF} + typed("B") +
         std::vector<int>{KEY_ENTER},
     KEY_ENTER, "AB"},
    {"control characters are refused", 8,
     typed("A") + std::vector<int>{KEY_TAB, 0x2E03, 0x1C0A} + typed("B") +
         std::vector<int>{KEY_ENTER},
     KEY_ENTER, "AB"},
    {"extended keys are refused", 8,
     typed("A") + std::vector<int>{KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_DELETE, KEY_F1} +
         typed("B") + std::vector<int>{KEY_ENTER},
     KEY_ENTER, "AB"},
    {"the mouse is ignored, a click on the field included", 8,
     typed("A") +
         std::vector<int>{click_press(25, 13), click_release(25, 13), mouse_word(MouseAction::wheel_up, 25, 13)} +
         typed("B") + std::vector<int>{KEY_ENTER},
     KEY_ENTER, "AB"},
    {"limit 0 takes nothing", 0, typed("ABC") + std::vector<int>{KEY_ENTER}, KEY_ENTER, ""},
    {"a full row", 30, typed("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789") + std::vector<int>{KEY_ENTER},
     KEY_ENTER, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"},
    // A limit beyond the row: no more is taken than the row holds, so the
    // text never wraps and Backspace never leaves the field.
    {"a limit beyond the row stops at the row", 40,
     typed("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789") + std::vector<int>{KEY_ENTER}, KEY_ENTER,
     "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"},
    {"Backspace past the start of a long text", 60,
     typed("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789") + std::vector<int>(40, KEY_BACKSPACE) + typed("Q") +
         std::vector<int>{KEY_ESC},
     KEY_ESC, "Q"},
};

TEST(EnterText, KeysAndLimits)
{
    for (const EntryCase& test : entry_cases) {
        windows_reset();
        script_key_array(test.keys.data(), static_cast<int>(test.keys.size()));
        // Guard bytes after max_length + 1 show any write past the limit.
        char buffer[64];
        // No script types '@', so a character stored past the limit cannot pass for an untouched
        // guard byte.
        std::memset(buffer, '@', sizeof buffer);

        int k = enter_text("FILE NAME:", buffer, test.max_length);

        EXPECT_EQ(k, test.returned) << test.name;
        EXPECT_STREQ(buffer, test.text) << test.name;
        // With a limit of 8 the text and its terminator may use bytes 0 to 8, so the guard runs
        // from 9 to 63. Only the first byte overwritten is reported.
        for (int i = test.max_length + 1; i < static_cast<int>(sizeof buffer); ++i) {
            if (buffer[i] != '@') {
                ADD_FAILURE() << test.name << ": byte " << i << " of the buffer written";
                break;
            }
        }
        std::string shown;
        // row_text returns UTF-8, where the code page 437 glyph of 0x7F is U+2302; other accepted
        // characters show as themselves.
        for (const char* p = test.text; *p; ++p)
            shown += *p == 0x7F ? "\u2302" : std::string(1, *p);
        EXPECT_EQ(entry_row(3), shown) << test.name;
        // The row below stays empty even when 36 characters are typed, so nothing has wrapped.
        EXPECT_EQ(entry_row(4), "") << test.name;
        // The cursor stood at the insertion point when the last key came, on
        // the last character of a full row.
        int insertion = static_cast<int>(std::strlen(test.text));
        // HELLO puts the cursor at column 20 + 5 = 25; a full row of 30 would give 50, on the
        // frame, so it is held at 49.
        EXPECT_EQ(cursor_cell(), (std::pair{ENTRY_LEFT + (insertion < ENTRY_WIDTH ? insertion : ENTRY_WIDTH - 1),
                                            ENTRY_TOP + 3}))
            << test.name;
        // The frame is whole.
        EXPECT_EQ(row_text(9, 19, 32), "┌──────────────────────────────┐") << test.name;
        EXPECT_EQ(row_text(15, 19, 32), "└──────────────────────────────┘") << test.name;
        for (int r = ENTRY_TOP; r < ENTRY_TOP + 5; ++r) {
            // The side bars stand at columns 19 and 50, just outside the interior; a text running
            // past its row would overwrite the right one.
            EXPECT_EQ(char_at(ENTRY_LEFT - 1, r), 0xB3) << test.name << ", row " << r;
            EXPECT_EQ(char_at(ENTRY_LEFT + ENTRY_WIDTH, r), 0xB3) << test.name << ", row " << r;
        }
    }
}

TEST(EnterText, LayoutInEntryWindow)
{
    windows_reset();
    // A named vector, since script_key_array gets a bare pointer that must not outlive its keys.
    std::vector<int> keys = typed("AB");
    script_key_array(keys.data(), static_cast<int>(keys.size()));
    // Without Enter or Esc the call runs out of keys and waits, which makes this true. The buffer
    // belongs to the lambda, so only the screen and the window are examined afterwards.
    EXPECT_TRUE(run_until_wait([] {
        char buffer[9];
        enter_text("SAVE AS:", buffer, 8);
    }));
    // The frame around the interior, in black on brown.
    EXPECT_EQ(row_text(9, 19, 32), "┌──────────────────────────────┐");
    EXPECT_EQ(row_text(15, 19, 32), "└──────────────────────────────┘");
    EXPECT_EQ(attr_at(19, 9), 0x60);
    EXPECT_EQ(entry_row(0), "");
    EXPECT_EQ(entry_row(1), "SAVE AS:");
    EXPECT_EQ(entry_row(2), "");
    EXPECT_EQ(entry_row(3), "AB");
    // row_attrs gives two hex digits a cell, hence 30 times "60".
    std::string brown;
    for (int c = 0; c < ENTRY_WIDTH; ++c)
        brown += "60";
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(row_attrs(ENTRY_TOP + r, ENTRY_LEFT, ENTRY_WIDTH), brown) << "row " << r;
    EXPECT_EQ(entry_window.cursor_row, 3);
    // Counted from the interior's corner, unlike cursor_cell: after AB the column is 2, not 22.
    EXPECT_EQ(entry_window.cursor_col, 2);
}
