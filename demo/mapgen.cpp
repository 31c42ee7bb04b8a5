// mapgen.exe of the demo package: a map larger than its window. An arrow
// scrolls the window's cells by one row or column and draws only the row or
// column that the scroll uncovered.
#include "demo.h"

#include <varn/console/console.h>
#include <varn/controls/file_picker.h>
#include <varn/window/keys.h>
#include <varn/window/scroll.h>
#include <varn/window/window.h>

#include <cstdio>

using namespace varn;

int map_left;
int map_top;

enum Terrain { EDGE, PLAINS, FOREST, WATER, HILLS };

// Glyph (code page 437) and attribute of each terrain.
static const unsigned char TERRAIN_GLYPH[] = {0xB1, 0xFA, 0x06, 0xF7, 0x1E};
static const unsigned char TERRAIN_ATTR[] = {0x08, 0x2A, 0x20, 0x1B, 0x6F};

// A number from 0 to 99 that looks random but is fixed for each block.
static int scatter(int x, int y)
{
    unsigned h = static_cast<unsigned>(x) * 73856093u ^ static_cast<unsigned>(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<int>(h % 100);
}

// A fixed landscape: a winding river, ranges of hills and woods on plains,
// inside an edge one cell wide.
static Terrain terrain(int column, int row)
{
    if (column == 0 || row == 0 || column == MAP_COLUMNS - 1 || row == MAP_ROWS - 1)
        return EDGE;
    int bend = (row / 3) % 8;
    int river = 50 + (bend < 4 ? bend : 8 - bend) * 2;
    if (column == river || column == river + 1)
        return WATER;
    if (scatter(column / 6, row / 3) < 15 && scatter(column, row) < 70)
        return HILLS;
    if (scatter(column / 3, row / 2) < 30 && scatter(column, row) < 80)
        return FOREST;
    return PLAINS;
}

unsigned char map_glyph(int column, int row)
{
    return TERRAIN_GLYPH[terrain(column, row)];
}

unsigned char map_attr(int column, int row)
{
    return TERRAIN_ATTR[terrain(column, row)];
}

// Draws the map cell shown at window cell (column, row).
static void draw_cell(const TextWindow* win, int column, int row)
{
    put_cell(cell_offset(win->left + column, win->top + row), map_glyph(map_left + column, map_top + row),
             map_attr(map_left + column, map_top + row));
}

static void draw_row(const TextWindow* win, int row)
{
    for (int column = 0; column < win->width; ++column)
        draw_cell(win, column, row);
}

static void draw_column(const TextWindow* win, int column)
{
    for (int row = 0; row < win->height; ++row)
        draw_cell(win, column, row);
}

static void show_position()
{
    char line[40];
    std::snprintf(line, sizeof line, "ROW %2d  COLUMN %3d", map_top, map_left);
    print_text_at(&full_screen, line, 0, 18);
}

int run_mapgen(int, char**)
{
    clear_window(&full_screen);
    show_title("VARN - MAP DESIGNER");
    print_text_at(&full_screen, "THE ARROWS MOVE OVER THE MAP. ENTER OR ESC ENDS THE DESIGNER.", 0, 20);
    TextWindow* win = &file_window;
    frame_window(win);
    map_left = 0;
    map_top = 0;
    for (int row = 0; row < win->height; ++row)
        draw_row(win, row);
    show_position();
    for (;;) {
        int key = wait_key();
        if (key == KEY_ENTER || key == KEY_ESC)
            return 0;
        if (key == KEY_DOWN && map_top + win->height < MAP_ROWS) {
            ++map_top;
            scroll_window(win, 0);
            draw_row(win, win->height - 1);
        } else if (key == KEY_UP && map_top > 0) {
            --map_top;
            scroll_window(win, 2);
            draw_row(win, 0);
        } else if (key == KEY_RIGHT && map_left + win->width < MAP_COLUMNS) {
            ++map_left;
            scroll_window(win, 3);
            draw_column(win, win->width - 1);
        } else if (key == KEY_LEFT && map_left > 0) {
            --map_left;
            scroll_window(win, 1);
            draw_column(win, 0);
        }
        show_position();
    }
}
