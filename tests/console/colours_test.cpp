#include "console/colours.h"

#include <gtest/gtest.h>

// ANSI colour numbers by name, to state the table in the terms a reader checks.
enum { BLACK, RED, GREEN, YELLOW, BLUE, MAGENTA, CYAN, WHITE };

TEST(Colours, PcToAnsiSwapsRedAndBlue)
{
    // PC order: black, blue, green, cyan, red, magenta, brown, light grey,
    // then the same eight bright.
    const int expected[16] = {BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, YELLOW, WHITE,
                              BLACK + 8, BLUE + 8, GREEN + 8, CYAN + 8, RED + 8, MAGENTA + 8, YELLOW + 8, WHITE + 8};
    for (int pc = 0; pc < 16; ++pc)
        EXPECT_EQ(PC_TO_ANSI[pc], expected[pc]) << "PC colour " << pc;
}

TEST(Colours, CellColours)
{
    struct Case {
        unsigned char attribute;
        int terminal_colours;
        CellColours expected;
    };
    const Case cases[] = {
        {0x07, 16, {WHITE, BLACK, false, false}},
        {0x1F, 16, {WHITE + 8, BLUE, false, false}},
        {0x4F, 16, {WHITE + 8, RED, false, false}},
        {0x70, 16, {BLACK, WHITE, false, false}},
        {0x3E, 16, {YELLOW + 8, CYAN, false, false}},
        {0x08, 16, {BLACK + 8, BLACK, false, false}},
        {0x9E, 16, {YELLOW + 8, BLUE, false, true}},
        {0xFF, 16, {WHITE + 8, WHITE, false, true}},
        {0x1F, 256, {WHITE + 8, BLUE, false, false}},
        // Eight colours: a bright foreground is its base colour in bold.
        {0x07, 8, {WHITE, BLACK, false, false}},
        {0x1F, 8, {WHITE, BLUE, true, false}},
        {0x4F, 8, {WHITE, RED, true, false}},
        {0x08, 8, {BLACK, BLACK, true, false}},
        {0x61, 8, {BLUE, YELLOW, false, false}},
        {0xCE, 8, {YELLOW, RED, true, true}},
        {0x80, 8, {BLACK, BLACK, false, true}},
    };
    for (const Case& c : cases) {
        CellColours got = cell_colours(c.attribute, c.terminal_colours);
        SCOPED_TRACE(testing::Message() << "attribute " << std::hex << int(c.attribute) << std::dec << " on "
                                        << c.terminal_colours << " colours");
        EXPECT_EQ(got.foreground, c.expected.foreground);
        EXPECT_EQ(got.background, c.expected.background);
        EXPECT_EQ(got.bold, c.expected.bold);
        EXPECT_EQ(got.blink, c.expected.blink);
    }
}

TEST(Colours, EveryAttributeStaysInTheTerminalsRange)
{
    for (int attribute = 0; attribute < 256; ++attribute) {
        unsigned char a = static_cast<unsigned char>(attribute);
        CellColours sixteen = cell_colours(a, 16);
        CellColours eight = cell_colours(a, 8);
        EXPECT_EQ(sixteen.foreground, PC_TO_ANSI[attribute & 0x0F]) << attribute;
        EXPECT_EQ(sixteen.background, PC_TO_ANSI[(attribute >> 4) & 0x07]) << attribute;
        EXPECT_EQ(eight.foreground + (eight.bold ? 8 : 0), sixteen.foreground) << attribute;
        EXPECT_EQ(eight.background, sixteen.background) << attribute;
        EXPECT_LT(eight.foreground, 8);
        EXPECT_LT(sixteen.background, 8);
        EXPECT_FALSE(sixteen.bold);
        EXPECT_EQ(sixteen.blink, attribute >= 0x80);
        EXPECT_EQ(eight.blink, attribute >= 0x80);
    }
}
