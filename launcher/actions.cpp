#include "launcher/launcher.h"

#include <varn/console/console.h>
#include <varn/controls/dir_search.h>
#include <varn/controls/file_picker.h>
#include "launcher/run_program.h"
#include <varn/window/keys.h>
#include <varn/window/window.h>

#include <cstdio>
#include <cstring>

namespace varn {

// Under the insert-disk prompt, on a line of its own, why the folder could
// not be searched at all (a folder that may be entered but not listed):
// no disk would help there. Cut to the window's width.
static void report_unreadable_folder()
{
    int error = find_folder_error();
    if (error == 0)
        return;
    char line[2 + 60 + 1];
    std::snprintf(line, sizeof line, "\n\nTHE FOLDER CANNOT BE READ: %s", std::strerror(error));
    int width = file_window.width < 60 ? file_window.width : 60;
    line[2 + width] = 0;
    print_text(&file_window, line);
}

// Lets the player pick a file matching pattern under a title; while none
// matches, asks for the disk that holds them and searches again after a key.
static void choose_file(const char* title, const char* pattern, const char* prompt)
{
    clear_window(&full_screen);
    show_title(title);
    while (pick_file(&file_window, pattern) == -1) {
        print_text(&file_window, prompt);
        print_text(&file_window, "\n\npress any key");
        report_unreadable_folder();
        // The cursor stands on the prompt's first letter.
        place_cursor(&file_window, 0, 0);
        wait_key_or_click();
    }
    clear_window(&full_screen);
}

void play_scenario()
{
    choose_file("SELECT SCENARIO", "*.sce", "PLEASE INSERT DISK WITH SCENARIOS\n");
    if (run_program("varn.exe", "s", selected_file) == -1)
        report_missing_program();
}

void begin_new_game()
{
    clear_window(&full_screen);
    if (run_program("select.exe") == -1) {
        report_missing_program();
        return;
    }
    hide_cursor();
    choose_file("SELECT MAP TO USE", "*.map", "PLEASE INSERT DISK WITH MAPS\n");
    if (run_program("varn.exe", "n", selected_file) == -1)
        report_missing_program();
}

void continue_saved_game()
{
    // The menu stays on the screen while the game loads.
    if (run_program("varn.exe", "g", "oldgame.gme") == -1)
        report_missing_program();
}

void design_map()
{
    clear_window(&full_screen);
    if (run_program("mapgen.exe") == -1)
        report_missing_program();
}

int report_missing_program()
{
    clear_window(&full_screen);
    print_text(&full_screen, "\nUNABLE TO FIND OR LOAD PROGRAM");
    print_text(&full_screen, "\nPLEASE INSERT COORECT DISK BEFORE TRYING AGAIN");
    print_text(&full_screen, "\n\n\nPress any key");
    // The cursor stands on the first letter of the first line.
    place_cursor(&full_screen, 0, 1);
    return wait_key_or_click();
}

}  // namespace varn
