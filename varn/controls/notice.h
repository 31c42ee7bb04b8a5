// The player notice: a box in notice_window that names a player and waits.
#pragma once

namespace varn {

// Frames notice_window, centres text on its row 0 and "PLAYER " and the
// number on row 2; discards the keys already waiting, then waits for a key
// and returns it (KEY_ENTER for a click), the cursor on the text's first
// letter. The notice stays
// on screen.
int show_player_notice(int player, const char* text);

}  // namespace varn
