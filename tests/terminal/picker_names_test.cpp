// The picker's names in a real terminal: a name whose code page 437 form
// holds a control byte is not listed, and what is listed reaches the game as
// it stands on disk.
#include "tests/terminal/launcher_session.h"

TEST_F(LauncherSession, NamesWithControlBytesAreNotListed)
{
    // ☺ is 0x01, ◙ 0x0A (a newline to the window), ← 0x1B (an escape that
    // would retitle the terminal), ⌂ 0x7F.
    make_package("", false, {"☺.sce", "◙.sce", "←]0;PWN•.sce", "⌂.sce", "b.sce", "café.sce", "oldgame.gme"});
    start();
    tmux_send_bytes(&session, DOWN + "\r");
    ASSERT_TRUE(tmux_wait_for(&session, "SELECT SCENARIO"));
    ASSERT_TRUE(tmux_wait_for(&session, "café.sce")) << tmux_capture(&session);
    auto rows = screen();
    ASSERT_GE(rows.size(), 25u);
    const std::vector<std::string> listed = {"b.sce", "café.sce"};
    for (size_t i = 0; i < 6; ++i) {
        std::string text;
        for (size_t column = FILE_COLUMN; column < FILE_COLUMN + 60; ++column)
            text += column < rows[FILE_ROW + i].size() ? rows[FILE_ROW + i][column].glyph : "?";
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        EXPECT_EQ(text, i < listed.size() ? listed[i] : "") << "row " << i;
    }
    tmux_send_bytes(&session, DOWN + "\r");
    EXPECT_TRUE(tmux_wait_for(&session, "Started as: varn.exe [s] [café.sce]")) << tmux_capture(&session);
    tmux_send_keys(&session, "x");
    EXPECT_TRUE(wait_screen(title_screen)) << tmux_capture(&session);
}
