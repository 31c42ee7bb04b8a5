// The notice a console device shows instead of the screen when its window
// is too small for it: what the window has and what the running program
// (program_name()) needs, wrapped at blanks and centred. Shared by the
// devices, installed with none of them.
#pragma once

namespace varn {

constexpr int NOTICE_SIZE = 128;  // the text's characters, and the most lines

struct SmallNotice {
    wchar_t text[NOTICE_SIZE];
    int line_count;
    int starts[NOTICE_SIZE];   // where each line starts in text
    int lengths[NOTICE_SIZE];  // its length
    int indents[NOTICE_SIZE];  // the window column it starts in
    int top;                   // the window row of the first line
};

// Lays the notice out for a window of columns x rows, times being the
// multiplication sign the window can show. Each line holds as many words as
// fit; a word longer than the line is cut. Lines below the window are laid
// out too: the device stops at its last row.
void lay_out_small_notice(int columns, int rows, wchar_t times, SmallNotice* notice);

}  // namespace varn
