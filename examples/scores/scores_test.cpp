// scores_test.cpp
#include "scores.h"

#include <varn/testing/window_fixture.h>
#include <varn/window/keys.h>

#include <gtest/gtest.h>

using namespace varn;

TEST(Scores, NoticeOverTheList)
{
    windows_reset();
    script_keys({KEY_DOWN, KEY_ENTER});
    ASSERT_TRUE(run_until_wait([] { show_scores(); }));  // waiting in the notice
    EXPECT_EQ(row_text(13, 25, 30), "           PLAYER 2           ");
    EXPECT_EQ(attr_at(25, 11), 0x2F);  // white on green
    EXPECT_EQ(cursor_cell(), (std::pair{34, 11}));  // on the text's first letter
}

TEST(Scores, TheListComesBackFromUnderTheNotice)
{
    windows_reset();
    script_keys({KEY_DOWN, KEY_ENTER, SCRIPT_WAIT, 'x', KEY_ESC});
    int key = 0;
    ASSERT_FALSE(run_until_wait([&] { key = show_scores(); }));  // returned
    EXPECT_EQ(key, KEY_ESC);
    EXPECT_EQ(row_text(11, 24, 32), std::string(32, ' '));  // file_window's blanks again
    EXPECT_EQ(attr_at(24, 11), 0x1F);
    EXPECT_EQ(row_text(6, 10, 11), "BORIS    95");
    EXPECT_EQ(attr_at(10, 6), 0x4F);  // the bar where it was
}
