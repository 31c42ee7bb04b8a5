// PC colour attributes in terminal terms.
#pragma once

namespace varn {

// PC colour order (blue in bit 0, red in bit 2) to ANSI order (red in bit 0,
// blue in bit 2), for the eight base colours; a bright colour is its base + 8.
extern const unsigned char PC_TO_ANSI[16];

// The attribute of every highlight bar; on a monochrome terminal it alone
// shows in reverse and bold, so that a bar stands out from any cells around it.
constexpr unsigned char MONOCHROME_HIGHLIGHT = 0x4F;

// How one attribute byte is shown.
struct CellColours {
    int foreground;  // ANSI colour 0-15 (0-7 when only 8 colours exist)
    int background;  // ANSI colour 0-7
    bool bold;       // bright foreground shown as bold (8 colours, monochrome)
    bool blink;      // attribute bit 7
    bool reverse;    // monochrome only: the highlight, and light backgrounds
    bool invisible;  // foreground and background fields are the same colour:
                     // the text does not show, the cell is a blank
};

// The look of an attribute on a terminal with 16 (or more), 8 or 0 colours.
// Without colours, foreground and background are still given, but the look
// is only bold, blink and reverse: reverse for the highlight and for light
// backgrounds (green, cyan, brown, light grey), bold for bright foregrounds
// on dark ones and for the highlight.
CellColours cell_colours(unsigned char attribute, int terminal_colours);

}  // namespace varn
