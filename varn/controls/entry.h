// The text entry field: one line typed in entry_window under a prompt.
#pragma once

namespace varn {

// Frames entry_window, prints prompt on its row 1 and lets the user type on
// row 3: characters 33-127 up to max_length of them (and no more than the
// row holds, 30), Backspace taking the last one back; blanks, other control characters, characters above 127
// and extended keys are refused. buffer (max_length + 1 bytes) always holds
// the text typed so far, NUL-terminated. Returns KEY_ENTER or KEY_ESC, the
// text kept either way. The cursor stands at the insertion point (on the
// last character once the row is full). The mouse does nothing here.
int enter_text(const char* prompt, char* buffer, int max_length);

}  // namespace varn
