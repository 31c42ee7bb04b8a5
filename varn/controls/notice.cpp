#include <varn/controls/notice.h>

#include <varn/window/keys.h>
#include <varn/window/window.h>

namespace varn {

int show_player_notice(int player, const char* text)
{
    frame_window(&notice_window);
    print_centered(&notice_window, text);
    print_text(&notice_window, "\n\n           PLAYER ");
    print_number(&notice_window, player);
    // The cursor stands on the text's first letter.
    place_cursor(&notice_window, centered_column(&notice_window, text), 0);
    // Keys typed before the notice showed must not close it unseen.
    flush_keys();
    return wait_key_or_click();
}

}  // namespace varn
