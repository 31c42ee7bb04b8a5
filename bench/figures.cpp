/*
 * Reduces lists of measurements to single figures and lays them out as a table. A negative value
 * stands for a figure not taken: median and worst give -1 for an empty list, number and ratio turn
 * it into a dash, and the table aligns that dash like a number.
 */
#include "bench/figures.h"

#include <algorithm>
#include <cstdio>

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    // Sorted values 1, 2, 3, 4 have n = 4, so values[1] and values[2] give 2.5.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double worst(const std::vector<double>& values)
{
    return values.empty() ? -1 : *std::max_element(values.begin(), values.end());
}

std::string number(double value, int decimals)
{
    if (value < 0)
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string ratio(double a, double b)
{
    // A zero b has no ratio either, while a zero a gives 0.00.
    if (a < 0 || b <= 0)
        return "-";
    return number(a / b, 2) + " ×";
}

// Width on the screen: UTF-8 continuation bytes take no column.
static size_t columns(const std::string& text)
{
    size_t count = 0;
    // In "1.07 ×" the sign takes two bytes, so seven bytes count as six columns.
    for (unsigned char c : text)
        count += (c & 0xC0) != 0x80;
    return count;
}

static bool numeric(const std::string& cell)
{
    return !cell.empty() && ((cell[0] >= '0' && cell[0] <= '9') || cell == "-");
}

static void print_row(const std::vector<std::string>& row, const std::vector<size_t>& widths, bool align_numbers)
{
    std::printf("|");
    for (size_t i = 0; i < widths.size(); ++i) {
        std::string cell = i < row.size() ? row[i] : "";
        // The width must be no less than the cell's columns, or the unsigned subtraction wraps;
        // print_table ensures it by measuring every row first.
        std::string pad(widths[i] - columns(cell), ' ');
        bool right = align_numbers && i > 0 && numeric(cell);
        std::printf(" %s |", (right ? pad + cell : cell + pad).c_str());
    }
    std::printf("\n");
}

void print_table(const std::vector<std::string>& header, const std::vector<std::vector<std::string>>& rows)
{
    std::vector<size_t> widths(header.size(), 3);
    for (size_t i = 0; i < header.size(); ++i)
        widths[i] = std::max(widths[i], columns(header[i]));
    for (const auto& row : rows) {
        for (size_t i = 0; i < row.size() && i < widths.size(); ++i)
            widths[i] = std::max(widths[i], columns(row[i]));
    }
    print_row(header, widths, false);
    std::printf("|");
    for (size_t width : widths)
        std::printf("%s|", std::string(width + 2, '-').c_str());
    std::printf("\n");
    for (const auto& row : rows)
        print_row(row, widths, true);
    std::fflush(stdout);
}
