/*
 * Draws the title screen and turns the entry chosen there into a game action. run_launcher sets
 * the text mode and stays in run_main_menu until QUIT. Each round draws everything again, because
 * an action may have cleared the screen or handed it to another program. The colour of the title
 * passes through the shared full_screen.attr, so its normal value is read before the first
 * drawing.
 */
#include "launcher/launcher.h"

#include <varn/console/console.h>
#include <varn/window/keys.h>
#include <varn/window/window.h>

namespace varn {

// The game's title in double-line letters, five rows of 74 columns.
static const char TITLE_ART[] =
    "     \xBA             \xBA   \xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB   \xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB   \xC9\xCD\xCD\xBB          \xBA\n"
    "     \xC8\xBB           \xC9\xBC   \xBA             \xBA   \xBA             \xBA   \xBA  \xC8\xCD\xCD\xBB       \xBA\n"
    "      \xC8\xCD\xBB       \xC9\xCD\xBC    \xCC\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xB9   \xCC\xCD\xCD\xCD\xCD\xCD\xCB\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC   \xBA     \xC8\xCD\xCD\xBB    \xBA\n"
    "        \xC8\xCD\xBB   \xC9\xCD\xBC      \xBA             \xBA   \xBA     \xC8\xCD\xCD\xCD\xCD\xCD\xCD\xBB    \xBA        \xC8\xCD\xCD\xBB \xBA\n"
    "          \xC8\xCD\xCD\xCD\xBC        \xD0             \xD0   \xD0            \xD0    \xD0           \xC8\xCD\xBC\n";

static const char PUBLISHER_LINE[] = "Published with the VARN game package\n";
static const char AUTHOR_LINE[] = "Written and designed by the authors of this package";

// The order is that of the cases in run_main_menu. The leading newlines set the entries two rows
// apart.
static const char* const MENU_ENTRIES[] = {
    "\n BEGIN NEW GAME", "\n\n PLAY SCENARIO", "\n\n CONTINUE SAVED GAME", "\n\n DESIGN MAP", "\n\n QUIT",
};
// Both numbers are kept by hand: drawing goes through the whole array, but choosing uses
// MENU_COUNT, so a new entry needs both checked.
constexpr int MENU_COUNT = 5;
constexpr int QUIT_ENTRY = 4;

void draw_title_screen(int8_t normal)
{
    clear_window(&full_screen);
    frame_window(&menu_window);
    full_screen.attr = 0x0C;
    print_text(&full_screen, TITLE_ART);
    full_screen.attr = normal;
    for (const char* entry : MENU_ENTRIES)
        print_text(&menu_window, entry);
    // Rows count from 0, so the credits take the last two of 25; the newline ending PUBLISHER_LINE
    // moves the author's line to row 24.
    full_screen.cursor_row = 23;
    print_text(&full_screen, PUBLISHER_LINE);
    print_text(&full_screen, AUTHOR_LINE);
    set_row_attr(&full_screen, 23, 0x0F);
    set_row_attr(&full_screen, 24, 0x0E);
}

void run_main_menu()
{
    // The normal colour of full_screen, noted once before the loop.
    const int8_t normal = full_screen.attr;
    for (;;) {
        // Hidden again each round, since report_missing_program places the cursor on its message.
        hide_cursor();
        draw_title_screen(normal);
        int selection = 0;
        // Esc acts on the highlighted entry just as Enter does.
        choose_from_menu(&menu_window, MENU_COUNT, 2, 1, &selection);
        switch (selection) {
        case 0:
            begin_new_game();
            break;
        case 1:
            play_scenario();
            break;
        case 2:
            continue_saved_game();
            break;
        case 3:
            design_map();
            break;
        case QUIT_ENTRY:
            return;
        }
    }
}

void run_launcher()
{
    set_video_mode(3);
    run_main_menu();
    set_video_mode(3);
    restore_cursor();
}

}  // namespace varn
