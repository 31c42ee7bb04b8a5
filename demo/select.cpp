// select.exe of the demo package: the players type their names, and each is
// greeted with a notice that names the player.
#include "demo.h"

#include <varn/controls/entry.h>
#include <varn/controls/file_picker.h>
#include <varn/controls/notice.h>
#include <varn/window/keys.h>
#include <varn/window/window.h>

#include <cstdio>

using namespace varn;

char player_names[MAX_PLAYERS][NAME_LENGTH + 1];
int player_count;

// The screen under the entry and the notice, which share its middle.
static void draw_background()
{
    clear_window(&full_screen);
    show_title("VARN - THE PLAYERS");
    print_text_at(&full_screen, " TYPE A NAME AND PRESS ENTER. ENTER ON AN EMPTY NAME, OR ESC, BEGINS THE GAME.", 0,
                  22);
}

int run_select(int, char**)
{
    player_count = 0;
    for (int player = 1; player <= MAX_PLAYERS; ++player) {
        draw_background();
        char prompt[24];
        std::snprintf(prompt, sizeof prompt, " NAME OF PLAYER %d:", player);
        char* name = player_names[player - 1];
        if (enter_text(prompt, name, NAME_LENGTH) == KEY_ESC || name[0] == 0) {
            name[0] = 0;
            break;
        }
        ++player_count;
        draw_background();
        char greeting[24];
        std::snprintf(greeting, sizeof greeting, "WELCOME, %.*s", NAME_LENGTH, name);
        show_player_notice(player, greeting);
    }
    return 0;
}
