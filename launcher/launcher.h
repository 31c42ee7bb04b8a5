// The launcher: the main menu and the four game actions it runs.
#pragma once

#include <cstdint>

namespace varn {

// Program entry: text mode, the menu loop, then the screen blanked by text
// mode again and the cursor a full block.
void run_launcher();

// The menu loop: draws the title screen, lets the player choose, runs the
// chosen action and draws everything again; returns when QUIT is chosen.
void run_main_menu();

// Draws the title screen: title art (in 0x0C, then full_screen.attr goes back
// to normal), menu box with its five entries, credits.
void draw_title_screen(int8_t normal);

// The game actions. Each starts the package's programs and waits for them.
void begin_new_game();
void play_scenario();
void continue_saved_game();
void design_map();

// The screen for a program that cannot be found or started; returns the key
// that closed it.
int report_missing_program();

}  // namespace varn
