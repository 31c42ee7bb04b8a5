// scores.cpp
#include "scores.h"

#include <varn/controls/list.h>
#include <varn/controls/notice.h>
#include <varn/window/keys.h>
#include <varn/window/window.h>

using namespace varn;  // the toolkit's names

static const char* const names[] = {"ANNA    120", "BORIS    95", "CLARA    80"};

int show_scores()
{
    int selection = -1;  // the list not shown yet
    frame_window(&file_window);
    // Frame and selection stay outside the loop, so the list goes on from the same entry after a
    // notice.
    for (;;) {
        int key = scroll_list(&file_window, names, 3, &selection, HIGHLIGHT_ATTR);
        if (key != KEY_ENTER)
            return key;
        static SavedCells under;  // what the notice covers
        save_window(&notice_window, &under);
        // The index counts from 0, the notice from 1: Down then Enter gives selection 1 and PLAYER
        // 2.
        show_player_notice(selection + 1, "WELL PLAYED");
        restore_window(&under);
    }
}
