// The demo package as built against the installed toolkit (tests/package),
// with the installed launcher, in a real terminal: each of its programs
// once, end to end, as a player goes through them.
#include "tests/terminal/launcher_session.h"

#ifndef DEMO_PACKAGE
#error "DEMO_PACKAGE names the demo package built against the install"
#endif

TEST_F(LauncherSession, DemoProgramsFromTheInstalledToolkit)
{
    dir = temporary_folder();
    ASSERT_FALSE(dir.empty());
    shell_output("cp -R " DEMO_PACKAGE "/. " + dir);
    start();

    // select.exe: two players type their names and are greeted in turn;
    // Enter on an empty name ends it, and the launcher asks for a map.
    tmux_send_keys(&session, "Enter");
    ASSERT_TRUE(tmux_wait_for(&session, "NAME OF PLAYER 1:")) << tmux_capture(&session);
    tmux_send_bytes(&session, "ANNA\r");
    ASSERT_TRUE(tmux_wait_for(&session, "WELCOME, ANNA")) << tmux_capture(&session);
    EXPECT_TRUE(tmux_wait_for(&session, "PLAYER 1"));
    tmux_send_keys(&session, "x");
    ASSERT_TRUE(tmux_wait_for(&session, "NAME OF PLAYER 2:"));
    tmux_send_bytes(&session, "BO\r");
    ASSERT_TRUE(tmux_wait_for(&session, "WELCOME, BO"));
    EXPECT_TRUE(tmux_wait_for(&session, "PLAYER 2"));
    tmux_send_keys(&session, "x");
    ASSERT_TRUE(tmux_wait_for(&session, "NAME OF PLAYER 3:"));
    tmux_send_keys(&session, "Enter");

    // varn.exe on the chosen map: its arguments, and its log scrolled.
    ASSERT_TRUE(tmux_wait_for(&session, "SELECT MAP TO USE")) << tmux_capture(&session);
    tmux_send_keys(&session, "Enter");
    ASSERT_TRUE(tmux_wait_for(&session, "STARTED WITH 2 ARGUMENTS: n ")) << tmux_capture(&session);
    ASSERT_TRUE(tmux_wait_for(&session, "TURN  1  THE NORTHERN ARMY"));
    tmux_send_bytes(&session, repeat(DOWN, 12));
    ASSERT_TRUE(tmux_wait_for(&session, "TURN 13")) << tmux_capture(&session);
    EXPECT_TRUE(tmux_wait_gone(&session, "TURN  2  "));
    tmux_send_keys(&session, "Escape");
    ASSERT_TRUE(tmux_wait_for(&session, "BEGIN NEW GAME"));
    EXPECT_TRUE(wait_bar_on(0));

    // mapgen.exe: the map moves under the arrows; Esc comes back.
    tmux_send_keys(&session, "Down Down Down Enter");
    ASSERT_TRUE(tmux_wait_for(&session, "VARN - MAP DESIGNER")) << tmux_capture(&session);
    ASSERT_TRUE(tmux_wait_for(&session, "ROW  0  COLUMN   0"));
    tmux_send_keys(&session, "Right Right Down");
    ASSERT_TRUE(tmux_wait_for(&session, "ROW  1  COLUMN   2")) << tmux_capture(&session);
    tmux_send_keys(&session, "Escape");
    ASSERT_TRUE(tmux_wait_for(&session, "BEGIN NEW GAME"));
    EXPECT_TRUE(wait_bar_on(0));

    quit_and_check("after the demo programs");
}
