// selector.cpp
#include "selector.h"

#include <varn/controls/file_picker.h>
#include <varn/controls/list.h>
#include <varn/window/keys.h>
#include <varn/window/window.h>

using namespace varn;

// scenarios and scenario_count can be linked from other files only because selector.h declares
// them extern; a namespace-scope const is otherwise local to its file.
const char* const scenarios[] = {
    "ALPINE PASS", "BARREN COAST", "CANYON RUN", "DELTA", "EASTERN FRONT", "FJORDS", "GREAT PLAINS",
    "HIGHLANDS", "ICE FIELDS", "JUNGLE", "KARST", "LAKESIDE", "MARSHES", "NORTH SEA", "OASIS",
    "PLATEAU", "QUARRY", "RIVER CROSSING", "SALT FLATS", "TUNDRA", "UPLANDS", "VOLCANO", "WETLANDS",
    "XERIC SCRUB", "YELLOW HILLS", "ZIGZAG RIDGE", "ARCHIPELAGO", "BADLANDS", "CLIFFS", "DUNES",
};
const int scenario_count = sizeof scenarios / sizeof scenarios[0];

int choose_scenario()
{
    show_title("CHOOSE A SCENARIO");
    frame_window(&file_window);
    int selection = -1;  // the list not shown yet
    for (;;) {
        int key = scroll_list(&file_window, scenarios, scenario_count, &selection, HIGHLIGHT_ATTR);
        if (key == KEY_ESC)
            return -1;
        // Another key that ends scroll_list goes straight back into the list, with selection kept.
        if (key != KEY_ENTER)
            continue;
        static SavedCells under;  // what the notice covers
        save_window(&notice_window, &under);
        frame_window(&notice_window);  // framed and blank inside
        print_centered(&notice_window, scenarios[selection]);
        const char* ask = "ENTER PLAYS IT";
        print_text_at(&notice_window, ask, centered_column(&notice_window, ask), 2);
        // Placed after the printing, so the cursor ends on the name: BARREN COAST has 12 letters
        // in 30 columns and starts at column 9.
        place_cursor(&notice_window, centered_column(&notice_window, scenarios[selection]), 0);
        int answer = wait_key();
        // Taken off before the answer is looked at, so the list is whole again on either path.
        restore_window(&under);
        if (answer == KEY_ENTER)
            return selection;
    }
}
