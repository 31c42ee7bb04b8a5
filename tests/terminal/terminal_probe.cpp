// A small program of the test suite that runs on the real terminal device.
//   terminal_probe glyphs   every code page 437 glyph (columns 0-15) and every
//                           attribute (columns 20-35), row r holding r*16...r*16+15
//   terminal_probe keys     shows each key word it reads, in hex, from row 2
// Both end on F10 with the display restored, as the launcher does on QUIT.
#include "console/console.h"
#include "window/window.h"

#include <cstdio>
#include <cstring>

static void draw_glyphs()
{
    for (int row = 0; row < 16; ++row) {
        for (int column = 0; column < 16; ++column) {
            int value = row * 16 + column;
            put_cell(cell_offset(column, row), static_cast<unsigned char>(value), 0x07);
            put_cell(cell_offset(20 + column, row), 'X', static_cast<unsigned char>(value));
        }
    }
    print_text_at(&full_screen, "GLYPHS", 40, 0);
}

int main(int argc, char** argv)
{
    bool keys = argc > 1 && std::strcmp(argv[1], "keys") == 0;
    set_video_mode(3);
    hide_cursor();
    if (keys)
        print_text_at(&full_screen, "KEYS", 0, 0);
    else
        draw_glyphs();
    for (int count = 0;; ++count) {
        int word = read_key();
        if (word == KW_F10)
            break;
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04X", word & 0xFFFF);
        print_text_at(&full_screen, hex, (count % 10) * 6, 2 + (count / 10) % 20);
    }
    set_video_mode(3);
    restore_cursor();
    console_end();
    return 0;
}
