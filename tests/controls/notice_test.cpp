/*
 * Checks the box show_player_notice draws, at screen columns 24-55 and rows 10-14, and which input
 * closes it. The notice first discards input already waiting, then takes the next key or click.
 * Scripts model this with SCRIPT_WAIT, which holds back what follows until the notice waits, while
 * poll_key beforehand brings the leading words into the buffer.
 */
#include <varn/testing/window_fixture.h>
#include <varn/console/console.h>
#include <varn/controls/notice.h>
#include <varn/window/keys.h>
#include <varn/window/window.h>

#include <gtest/gtest.h>

#include <string>

using namespace varn;

TEST(PlayerNotice, Layout)
{
    // The text is centred in 30 cells with an odd blank going to the right: "YOUR TURN" has 9
    // letters, (30 - 9) / 2 = 10, so the cursor is at 25 + 10 = 35. "PLAYER" stays at interior
    // column 11 whatever the number's length.
    struct {
        int player;
        const char* text;
        const char* row0;  // interior row 0, 30 cells from screen column 25
        const char* row2;
        int cursor_column;  // on the text's first letter, row 11
    } cases[] = {
        {3, "YOUR TURN", "          YOUR TURN           ", "           PLAYER 3           ", 35},
        {12, "WINS", "             WINS             ", "           PLAYER 12          ", 38},
        {-1, "", "                              ", "           PLAYER -1          ", 40},
    };
    for (const auto& test : cases) {
        windows_reset();
        // Without the wait, the Enter would be discarded as typed too early.
        script_keys({SCRIPT_WAIT, KEY_ENTER});
        EXPECT_EQ(show_player_notice(test.player, test.text), KEY_ENTER) << test.text;
        EXPECT_EQ(row_text(10, 24, 32), "┌──────────────────────────────┐");
        EXPECT_EQ(row_text(11, 25, 30), test.row0) << test.text;
        EXPECT_EQ(row_text(12, 25, 30), std::string(30, ' ')) << test.text;
        EXPECT_EQ(row_text(13, 25, 30), test.row2) << test.text;
        EXPECT_EQ(cursor_cell(), (std::pair{test.cursor_column, 11})) << test.text;
        EXPECT_EQ(row_text(14, 24, 32), "└──────────────────────────────┘");
        EXPECT_EQ(char_at(24, 12), 0xB3);
        EXPECT_EQ(char_at(55, 12), 0xB3);
        for (int r = 10; r <= 14; ++r)
            for (int c = 24; c <= 55; ++c)
                EXPECT_EQ(attr_at(c, r), 0x2F) << "cell " << c << ", " << r;
    }
}

TEST(PlayerNotice, KeysWaitingBeforeItOpensAreDiscarded)
{
    windows_reset();
    script_keys({0x1E61, KEY_ENTER, KEY_ESC, SCRIPT_WAIT, 0x1F73});
    poll_key();  // the first three are waiting in the keyboard buffer
    // 's' is the low byte of 0x1F73, the first key after the wait.
    EXPECT_EQ(show_player_notice(1, "READY"), 's');
}

TEST(PlayerNotice, WaitsForAKeyPressedAfterwards)
{
    windows_reset();
    script_keys({KEY_ENTER});
    poll_key();
    // Only the discarded key was there: the notice is still waiting.
    EXPECT_TRUE(run_until_wait([] { show_player_notice(2, "READY"); }));
    EXPECT_EQ(row_text(13, 25, 30), "           PLAYER 2           ");
}

TEST(PlayerNotice, AClickClosesItAsEnterAndAClickMadeBeforeDoesNot)
{
    windows_reset();
    script_keys({click_press(30, 11), click_release(30, 11)});
    poll_key();  // made before the notice showed
    // The wheel must not close the notice, but a click outside the box, at (0, 0), does.
    script_keys({SCRIPT_WAIT, mouse_word(MouseAction::wheel_down, 30, 11), click_press(0, 0), click_release(0, 0)});
    EXPECT_EQ(show_player_notice(1, "READY"), KEY_ENTER);
    EXPECT_EQ(scripted.waits, 1);
}

TEST(PlayerNotice, ReturnsAnyKey)
{
    for (int word : {KEY_ESC, KEY_UP, 0x1E61, KEY_F1}) {
        windows_reset();
        script_keys({SCRIPT_WAIT, word});
        // A word with a non-zero low byte comes back as that byte alone, 0x1E61 as 0x61; otherwise
        // the whole word is returned.
        int expected = (word & 0xFF) ? (word & 0xFF) : word;
        EXPECT_EQ(show_player_notice(1, "X"), expected) << std::hex << word;
    }
}
