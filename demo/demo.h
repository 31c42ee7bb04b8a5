// The demo package's programs, each a screen on the toolkit. main.cpp puts
// the console in text mode, runs one of them with the program's arguments
// and returns what it returns as the exit status.
#pragma once

// select.exe: up to MAX_PLAYERS players type their names (NAME_LENGTH
// characters at most) and each is greeted with a notice naming the player.
// Enter on an empty name, or Esc, ends the list.
constexpr int MAX_PLAYERS = 4;
constexpr int NAME_LENGTH = 8;
extern char player_names[MAX_PLAYERS][NAME_LENGTH + 1];
extern int player_count;  // names entered by the last run_select
int run_select(int argc, char** argv);

// varn.exe: shows the arguments it was started with and a log of sample
// turns in a scrolling list; Enter or Esc ends it.
int run_game(int argc, char** argv);

// mapgen.exe: a map larger than its window, moved a row or a column at a
// time with the four arrows; Enter or Esc ends it. map_left and map_top are
// the map cell shown at the window's top left corner.
constexpr int MAP_COLUMNS = 120;
constexpr int MAP_ROWS = 40;
extern int map_left;
extern int map_top;
// The character and attribute of map cell (column, row).
unsigned char map_glyph(int column, int row);
unsigned char map_attr(int column, int row);
int run_mapgen(int argc, char** argv);
