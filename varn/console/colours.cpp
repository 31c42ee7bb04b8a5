#include <varn/console/colours.h>

namespace varn {

const unsigned char PC_TO_ANSI[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// PC backgrounds (green, cyan, brown, light grey) against which dark text is
// read: shown in reverse video without colours.
static bool light_background(int pc_background)
{
    return pc_background == 2 || pc_background == 3 || pc_background == 6 || pc_background == 7;
}

CellColours cell_colours(unsigned char attribute, int terminal_colours)
{
    CellColours colours;
    int pc_foreground = attribute & 0x0F;
    int pc_background = (attribute >> 4) & 0x07;
    int foreground = PC_TO_ANSI[pc_foreground];
    colours.background = PC_TO_ANSI[pc_background];
    colours.blink = (attribute & 0x80) != 0;
    colours.reverse = false;
    // Decided on the PC's own fields: light blue on blue shows on a PC, even
    // where the terminal has only the base colours.
    colours.invisible = pc_foreground == pc_background;
    if (terminal_colours >= 16) {
        colours.foreground = foreground;
        colours.bold = false;
    } else if (terminal_colours >= 8) {
        colours.foreground = foreground & 7;
        colours.bold = foreground >= 8;
    } else {
        colours.foreground = foreground & 7;
        bool highlight = (attribute & 0x7F) == MONOCHROME_HIGHLIGHT;
        colours.reverse = highlight || light_background(pc_background);
        colours.bold = highlight || (foreground >= 8 && !colours.reverse);
    }
    return colours;
}

}  // namespace varn
