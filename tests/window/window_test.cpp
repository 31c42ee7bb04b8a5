#include "tests/console/scripted_device.h"
#include "window/window.h"

#include <gtest/gtest.h>

TEST(Window, FrameTwiceKeepsInterior)
{
    script_reset();
    frame_window(&menu_window);
    frame_window(&menu_window);
    EXPECT_EQ(menu_window.left, 25);
    EXPECT_EQ(char_at(24, 8), 0xDA);
}
