/*
 * Turns a PC attribute byte into ANSI colours through one table, folding bright foregrounds into
 * bold when the terminal has fewer than 16.
 */
#include "console/colours.h"

const unsigned char PC_TO_ANSI[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

CellColours cell_colours(unsigned char attribute, int terminal_colours)
{
    CellColours colours;
    int foreground = PC_TO_ANSI[attribute & 0x0F];
    colours.background = PC_TO_ANSI[(attribute >> 4) & 0x07];
    colours.blink = (attribute & 0x80) != 0;
    if (terminal_colours >= 16) {
        colours.foreground = foreground;
        colours.bold = false;
    } else {
        // Attribute 0x0C looks up 9, giving colour 1 with bold.
        colours.foreground = foreground & 7;
        colours.bold = foreground >= 8;
    }
    return colours;
}
