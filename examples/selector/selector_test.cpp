// selector_test.cpp
#include "selector.h"

#include <varn/testing/window_fixture.h>
#include <varn/window/keys.h>

#include <gtest/gtest.h>

#include <vector>

using namespace varn;

TEST(Selector, TitleAndTheListFromTheTop)
{
    windows_reset();
    ASSERT_TRUE(run_until_wait([] { choose_scenario(); }));  // waiting in the list
    // row_text takes the row first, then column and length; attr_at and cursor_cell put the column
    // first.
    EXPECT_EQ(row_text(1, 31, 17), "CHOOSE A SCENARIO");
    EXPECT_EQ(row_text(5, 10, 11), "ALPINE PASS");
    EXPECT_EQ(attr_at(10, 5), 0x4F);  // the bar on the first
    EXPECT_EQ(row_text(15, 10, 9), "KARST    ");  // the window's last row: the eleventh
}

TEST(Selector, TheListScrollsToTheLastOfThirty)
{
    windows_reset();
    // The bar starts on index 0, so 29 Downs reach index 29; with eleven rows in the window, index
    // 19 is then at the top.
    std::vector<int> keys(29, KEY_DOWN);
    script_key_array(keys.data(), static_cast<int>(keys.size()));
    ASSERT_TRUE(run_until_wait([] { choose_scenario(); }));
    EXPECT_EQ(row_text(15, 10, 5), "DUNES");
    EXPECT_EQ(attr_at(10, 15), 0x4F);
    EXPECT_EQ(cursor_cell(), (std::pair{10, 15}));  // on the bar
}

TEST(Selector, TheNoticeAsksAndAnotherKeyTakesItOff)
{
    windows_reset();
    script_keys({KEY_DOWN, KEY_ENTER});
    ASSERT_TRUE(run_until_wait([] { choose_scenario(); }));  // waiting in the notice
    // The notice is 30 columns inside: the name's 12 letters leave 9 blanks on each side, the 14
    // of the line below leave 8.
    EXPECT_EQ(row_text(11, 25, 30), "         BARREN COAST         ");
    EXPECT_EQ(row_text(13, 25, 30), "        ENTER PLAYS IT        ");
    EXPECT_EQ(attr_at(25, 11), 0x2F);
    EXPECT_EQ(cursor_cell(), (std::pair{34, 11}));  // on the name's first letter

    windows_reset();
    script_keys({KEY_DOWN, KEY_ENTER, SCRIPT_WAIT, 'x'});
    ASSERT_TRUE(run_until_wait([] { choose_scenario(); }));  // back in the list
    // The 32 columns from 24 take in the notice's frame on both sides of its inside, so a frame
    // left behind would show too.
    EXPECT_EQ(row_text(11, 24, 32), std::string(32, ' '));  // file_window's blanks again
    EXPECT_EQ(attr_at(24, 11), 0x1F);
    EXPECT_EQ(attr_at(10, 6), 0x4F);  // the bar where it was
}

TEST(Selector, EnterTwiceChoosesEscLeaves)
{
    struct Case {
        std::vector<int> keys;
        int chosen;
    };
    // Two Downs and a confirmed Enter give 2. In the second case Esc answers the notice, so it
    // only returns to the list, and the Down after it moves from 0 to 1. In the third Esc reaches
    // the list itself.
    const Case cases[] = {
        {{KEY_DOWN, KEY_DOWN, KEY_ENTER, SCRIPT_WAIT, KEY_ENTER}, 2},
        {{KEY_ENTER, SCRIPT_WAIT, KEY_ESC, KEY_DOWN, KEY_ENTER, SCRIPT_WAIT, KEY_ENTER}, 1},
        {{KEY_DOWN, KEY_ESC}, -1},
    };
    for (const Case& c : cases) {
        windows_reset();
        script_key_array(c.keys.data(), static_cast<int>(c.keys.size()));
        // choose_scenario does not return -2, so a run that never finished cannot pass for the -1
        // of Esc.
        int chosen = -2;
        EXPECT_FALSE(run_until_wait([&] { chosen = choose_scenario(); }));  // returned
        EXPECT_EQ(chosen, c.chosen);
    }
}
