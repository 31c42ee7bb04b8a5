/*
 * Checks how a PC text attribute byte becomes the look of a terminal cell: foreground, background,
 * bold, blink, reverse and invisible, for terminals of 16 or more, 8 or no colours. The order of
 * the colour table is pinned first, since the later range test takes its expected values from that
 * same table. A table of worked cases then fixes chosen attributes, and two sweeps look for rules
 * broken by attributes the table leaves out. The tests share no state and can run in any order.
 */
#include <varn/console/colours.h>
#include <varn/window/window.h>

#include <gtest/gtest.h>

using namespace varn;

// ANSI colour numbers by name, to state the table in the terms a reader checks.
enum { BLACK, RED, GREEN, YELLOW, BLUE, MAGENTA, CYAN, WHITE };

TEST(Colours, PcToAnsiSwapsRedAndBlue)
{
    // PC order: black, blue, green, cyan, red, magenta, brown, light grey,
    // then the same eight bright.
    const int expected[16] = {BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, YELLOW, WHITE,
                              BLACK + 8, BLUE + 8, GREEN + 8, CYAN + 8, RED + 8, MAGENTA + 8, YELLOW + 8, WHITE + 8};
    // Red and blue trade bits 0 and 2 between the two orders while green and the bright bit stay:
    // PC 3 (cyan, 011) is ANSI 6 (110), and PC 9 (bright blue) is ANSI 12.
    for (int pc = 0; pc < 16; ++pc)
        EXPECT_EQ(PC_TO_ANSI[pc], expected[pc]) << "PC colour " << pc;
}

TEST(Colours, CellColours)
{
    // The expected look is filled by position, so swapping two flags in CellColours would still
    // compile but change what the rows mean.
    struct Case {
        unsigned char attribute;
        int terminal_colours;
        CellColours expected;  // foreground, background, bold, blink, reverse, invisible
    };
    // The low four bits are the foreground, the next three the background, the top one blink. 0x9E
    // gives foreground 14 (YELLOW + 8), background 9 & 7 = 1 (BLUE) and blink.
    const Case cases[] = {
        {0x07, 16, {WHITE, BLACK, false, false, false, false}},
        {0x1F, 16, {WHITE + 8, BLUE, false, false, false, false}},
        {0x4F, 16, {WHITE + 8, RED, false, false, false, false}},
        {0x70, 16, {BLACK, WHITE, false, false, false, false}},
        {0x3E, 16, {YELLOW + 8, CYAN, false, false, false, false}},
        {0x08, 16, {BLACK + 8, BLACK, false, false, false, false}},
        {0x11, 16, {BLUE, BLUE, false, false, false, true}},
        {0x9E, 16, {YELLOW + 8, BLUE, false, true, false, false}},
        {0xFF, 16, {WHITE + 8, WHITE, false, true, false, false}},
        {0x1F, 256, {WHITE + 8, BLUE, false, false, false, false}},
        // Eight colours: a bright foreground is its base colour in bold,
        // and shows even on that base colour, as on a PC.
        {0x07, 8, {WHITE, BLACK, false, false, false, false}},
        {0x1F, 8, {WHITE, BLUE, true, false, false, false}},
        {0x4F, 8, {WHITE, RED, true, false, false, false}},
        {0x08, 8, {BLACK, BLACK, true, false, false, false}},
        {0x19, 8, {BLUE, BLUE, true, false, false, false}},
        {0x7F, 8, {WHITE, WHITE, true, false, false, false}},
        {0x44, 8, {RED, RED, false, false, false, true}},
        {0x61, 8, {BLUE, YELLOW, false, false, false, false}},
        {0xCE, 8, {YELLOW, RED, true, true, false, false}},
        {0x80, 8, {BLACK, BLACK, false, true, false, true}},
        // No colours: reverse for the highlight and light backgrounds, bold
        // for the highlight and bright text on dark backgrounds.
        {0x07, 0, {WHITE, BLACK, false, false, false, false}},
        {0x0C, 0, {RED, BLACK, true, false, false, false}},
        {0x1F, 0, {WHITE, BLUE, true, false, false, false}},
        {0x17, 0, {WHITE, BLUE, false, false, false, false}},
        {0x4F, 0, {WHITE, RED, true, false, true, false}},
        {0xCF, 0, {WHITE, RED, true, true, true, false}},
        {0x47, 0, {WHITE, RED, false, false, false, false}},
        {0x2F, 0, {WHITE, GREEN, false, false, true, false}},
        {0x3F, 0, {WHITE, CYAN, false, false, true, false}},
        {0x60, 0, {BLACK, YELLOW, false, false, true, false}},
        {0x70, 0, {BLACK, WHITE, false, false, true, false}},
        {0x7F, 0, {WHITE, WHITE, false, false, true, false}},
        {0x00, 0, {BLACK, BLACK, false, false, false, true}},
        {0x77, 0, {WHITE, WHITE, false, false, true, true}},
    };
    for (const Case& c : cases) {
        CellColours got = cell_colours(c.attribute, c.terminal_colours);
        // Names the failing row in each message; the cast prints the attribute as a number, not a
        // character.
        SCOPED_TRACE(testing::Message() << "attribute " << std::hex << int(c.attribute) << std::dec << " on "
                                        << c.terminal_colours << " colours");
        // Reverse does not exchange the colours: 0x70 without colours still expects BLACK on
        // WHITE, with the flag set beside them.
        EXPECT_EQ(got.foreground, c.expected.foreground);
        EXPECT_EQ(got.background, c.expected.background);
        EXPECT_EQ(got.bold, c.expected.bold);
        EXPECT_EQ(got.blink, c.expected.blink);
        EXPECT_EQ(got.reverse, c.expected.reverse);
        EXPECT_EQ(got.invisible, c.expected.invisible);
    }
}

TEST(Colours, MonochromeHighlightLooksLikeNoOtherAttribute)
{
    EXPECT_EQ(MONOCHROME_HIGHLIGHT, HIGHLIGHT_ATTR);
    CellColours bar = cell_colours(HIGHLIGHT_ATTR, 0);
    // Stops below 0x80 because blink is not compared: 0xCF has the same bold and reverse as 0x4F.
    for (int attribute = 0; attribute < 0x80; ++attribute) {
        CellColours other = cell_colours(static_cast<unsigned char>(attribute), 0);
        if (attribute == HIGHLIGHT_ATTR || other.invisible)
            continue;
        // One of the two flags may agree with the bar's, but not both.
        EXPECT_FALSE(other.bold == bar.bold && other.reverse == bar.reverse)
            << "attribute " << std::hex << attribute << " looks like the bar";
    }
}

TEST(Colours, EveryAttributeStaysInTheTerminalsRange)
{
    // An int counter, since an unsigned char would wrap from 255 to 0 and never end the loop.
    for (int attribute = 0; attribute < 256; ++attribute) {
        unsigned char a = static_cast<unsigned char>(attribute);
        CellColours sixteen = cell_colours(a, 16);
        CellColours eight = cell_colours(a, 8);
        CellColours none = cell_colours(a, 0);
        EXPECT_EQ(sixteen.foreground, PC_TO_ANSI[attribute & 0x0F]) << attribute;
        EXPECT_EQ(sixteen.background, PC_TO_ANSI[(attribute >> 4) & 0x07]) << attribute;
        // Bold stands for the missing 8: 0x1E is 3 in bold on eight colours and 11 on sixteen.
        EXPECT_EQ(eight.foreground + (eight.bold ? 8 : 0), sixteen.foreground) << attribute;
        EXPECT_EQ(eight.background, sixteen.background) << attribute;
        EXPECT_LT(eight.foreground, 8);
        EXPECT_LT(sixteen.background, 8);
        EXPECT_FALSE(sixteen.bold);
        EXPECT_FALSE(sixteen.reverse || eight.reverse);
        // The foreground keeps its bright bit here, so 0x19 compares 9 with 1 and stays visible,
        // while 0x91 compares 1 with 1 and is invisible.
        bool same_fields = (attribute & 0x0F) == ((attribute >> 4) & 0x07);
        for (const CellColours& look : {sixteen, eight, none}) {
            EXPECT_EQ(look.blink, attribute >= 0x80) << attribute;
            EXPECT_EQ(look.invisible, same_fields) << attribute;
        }
    }
}
