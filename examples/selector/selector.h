// selector.h
#pragma once

// The scenarios to choose from, and how many.
extern const char* const scenarios[];
extern const int scenario_count;

// A title bar over a scrolling list of the scenarios in file_window. Enter
// on one asks, in a notice over the list, whether to play it: Enter again
// chooses it, any other key takes the notice off and the list is back as
// it was. Returns the index chosen, or -1 when Esc left the list.
int choose_scenario();
