// What both benchmarks do with their figures: medians, numbers as text, and
// a table printed in the form a README takes as it is (Markdown).
#pragma once

#include <string>
#include <vector>

// The middle value (the mean of the two middle ones for an even count); -1
// when there is none.
double median(std::vector<double> values);

// The largest value; -1 when there is none.
double worst(const std::vector<double>& values);

// value with decimals places; "-" when it is negative (not taken).
std::string number(double value, int decimals);

// a / b as "1.07 ×"; "-" when either was not taken.
std::string ratio(double a, double b);

// Prints the rows under the header, every column as wide as its widest cell,
// numbers right-aligned (a cell that starts with a digit or is "-").
void print_table(const std::vector<std::string>& header, const std::vector<std::vector<std::string>>& rows);
