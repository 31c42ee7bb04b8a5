// varn.exe of the demo package: shows what it was started with, and a log of
// sample turns in a scrolling list moved with the arrows.
#include "demo.h"

#include <varn/console/console.h>
#include <varn/controls/file_picker.h>
#include <varn/controls/list.h>
#include <varn/window/keys.h>
#include <varn/window/window.h>

#include <cstdio>

using namespace varn;

static const char* const EVENTS[] = {
    "THE NORTHERN ARMY CROSSES THE RIVER", "RAIN SLOWS THE SUPPLY COLUMNS",
    "THE BRIDGE AT THE FORD IS TAKEN",     "SCOUTS REPORT CAVALRY TO THE EAST",
    "THE HILL FORT HOLDS",                 "REINFORCEMENTS REACH THE CAPITAL",
    "THE FLEET LEAVES THE HARBOUR",        "A TRUCE IS OFFERED AND REFUSED",
};
constexpr int EVENT_COUNT = static_cast<int>(sizeof EVENTS / sizeof EVENTS[0]);

// "STARTED WITH n ARGUMENTS:" and the arguments, cut at the screen's width;
// control characters show as '?', so each argument stays on the line.
static void show_arguments(int argc, char** argv)
{
    char line[SCREEN_COLUMNS];
    int used = std::snprintf(line, sizeof line, "STARTED WITH %d ARGUMENT%s:", argc - 1, argc == 2 ? "" : "S");
    for (int i = 1; i < argc && used < static_cast<int>(sizeof line) - 1; ++i) {
        line[used++] = ' ';
        for (const char* p = argv[i]; *p && used < static_cast<int>(sizeof line) - 1; ++p)
            line[used++] = static_cast<unsigned char>(*p) < 32 ? '?' : *p;
    }
    line[used] = 0;
    print_text_at(&full_screen, line, 0, 18);
}

// Whether the file the game was started on (its second argument, a code
// page 437 name as the launcher picked it) opens, on the line below the
// arguments' line and the keys' one.
static void show_file(int argc, char** argv)
{
    if (argc != 3)
        return;
    std::FILE* file = open_file(argv[2], "rb");
    if (file != nullptr)
        std::fclose(file);
    print_text_at(&full_screen, file != nullptr ? "THE FILE OPENS." : "THE FILE DOES NOT OPEN.", 0, 22);
}

int run_game(int argc, char** argv)
{
    clear_window(&full_screen);
    show_title("VARN - DEMO GAME");
    show_arguments(argc, argv);
    show_file(argc, argv);
    print_text_at(&full_screen, "THE ARROWS MOVE THROUGH THE LOG. ENTER OR ESC ENDS THE GAME.", 0, 20);

    init_line_table();
    for (int i = 0; i < LINE_COUNT; ++i)
        std::snprintf(line_text[i], LINE_BYTES, " TURN %2d  %s", i + 1, EVENTS[i % EVENT_COUNT]);
    frame_window(&file_window);
    int selection = -1;  // from the top
    for (;;) {
        int key = scroll_list(&file_window, line_table, LINE_COUNT, &selection, HIGHLIGHT_ATTR);
        if (key == KEY_ENTER || key == KEY_ESC)
            return 0;
    }
}
