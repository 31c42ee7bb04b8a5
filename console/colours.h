// PC colour attributes in terminal terms.
#pragma once

// PC colour order (blue in bit 0, red in bit 2) to ANSI order (red in bit 0,
// blue in bit 2), for the eight base colours; a bright colour is its base + 8.
extern const unsigned char PC_TO_ANSI[16];

// How one attribute byte is shown.
struct CellColours {
    int foreground;  // ANSI colour 0-15 (0-7 when only 8 colours exist)
    int background;  // ANSI colour 0-7
    bool bold;       // bright foreground shown as bold (8-colour terminals)
    bool blink;      // attribute bit 7
};

// The colours of an attribute on a terminal with the given number of colours.
CellColours cell_colours(unsigned char attribute, int terminal_colours);
