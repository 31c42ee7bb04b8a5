// scores.h
#pragma once

// The hall of fame in file_window; Enter on a name shows a notice naming
// its place over the list, and the next key takes it off. Returns the key
// that left the list.
int show_scores();
