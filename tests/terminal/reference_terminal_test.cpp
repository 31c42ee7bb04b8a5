// The reference terminal's own model, where it stands in for what libvterm
// cannot: bytes in, one cell (or a fault) out, for entries described by
// hand. A model that let wrong bytes pass would let the device's faults pass.
#include "tests/terminal/reference_terminal.h"

#include <gtest/gtest.h>

#include <string>

using namespace varn;

namespace {

EntryTraits traits(bool erase_paints, bool wraps_at_once)
{
    EntryTraits entry = {};
    entry.term = "hand-made";
    entry.colours = 16;
    entry.erase_paints = erase_paints;
    entry.has_ech = true;
    entry.wraps_at_once = wraps_at_once;
    entry.bold = entry.blink = entry.reverse = entry.can_hide_cursor = true;
    return entry;
}

struct ModelCase {
    const char* name;
    bool utf8;
    bool erase_paints, wraps_at_once;
    std::string bytes;
    int row, column;      // the cell looked at
    char32_t character;
    int foreground, background;
    bool fault;           // an erase a terminal of the entry shows otherwise
};

const std::string ROW_OF_80(80, 'x');

const ModelCase MODEL_CASES[] = {
    // The line-drawing set by designation, by shift, and as SGR 11 (a
    // code page 437 byte), each undone as its terminal undoes it.
    {"G0 designated", false, true, false, "\033(0q\033(Bq", 0, 0, 0x2500, -1, -1, false},
    {"G0 given back", false, true, false, "\033(0q\033(Bq", 0, 1, U'q', -1, -1, false},
    {"G1 shifted in", false, true, false, "\033)0\016x\017x", 0, 0, 0x2502, -1, -1, false},
    {"G1 shifted out", false, true, false, "\033)0\016x\017x", 0, 1, U'x', -1, -1, false},
    {"SGR 11", false, true, false, "\033[11m\304\333", 0, 1, 0x2588, -1, -1, false},
    {"SGR 0;10 ends SGR 11", false, true, false, "\033[11m\304\033[0;10m\304", 0, 1, 0x00C4, -1, -1, false},
    {"SGR 0 ends SGR 11", false, true, false, "\033[11m\033[0m\304", 0, 0, 0x00C4, -1, -1, false},
    {"UTF-8 glyph", true, true, false, "\342\224\200", 0, 0, 0x2500, -1, -1, false},
    // Colours: indexed, and the colon form of an RGB one (the PC's red).
    {"bright by 9x", true, true, false, "\033[91mA", 0, 0, U'A', 9, -1, false},
    {"colon RGB", true, true, false, "\033[38:2::170:0:0mA", 0, 0, U'A', 1, -1, false},
    {"colon RGB background", true, true, false, "\033[48:2::85:255:255mA", 0, 0, U'A', -1, 14, false},
    // The last column: deferred, or at once.
    {"deferred wrap", true, true, false, ROW_OF_80 + "\rY", 0, 0, U'Y', -1, -1, false},
    {"wrap at once", true, true, true, ROW_OF_80 + "\rY", 1, 0, U'Y', -1, -1, false},
    {"wrap at once, then moved", true, true, true, "\033[3;1H" + ROW_OF_80 + "\033[AZ", 2, 0, U'Z', -1, -1, false},
    // Erases: painted in the background with bce; without, a fault under
    // any but the terminal's own; in reverse, always a fault.
    {"erase painted", true, true, false, "\033[41m\033[K", 0, 5, U' ', -1, 1, false},
    {"erase without bce", true, false, false, "\033[41m\033[3X", 0, 0, U' ', -1, 1, true},
    {"erase own colours without bce", true, false, false, "\033[41m\033[49m\033[K", 0, 0, U' ', -1, -1, false},
    {"erase in reverse", true, true, false, "\033[7m\033[2J", 0, 0, U' ', -1, -1, true},
    // A blank inserted under a background without bce: a fault unless the
    // next character covers it.
    {"insert covered", true, false, false, "\033[41m\033[1@Q", 0, 0, U'Q', -1, 1, false},
    {"insert left", true, false, false, "\033[41m\033[1@\033[CQ", 0, 1, U'Q', -1, 1, true},
};

TEST(ReferenceTerminal, ModelsWhatLibvtermCannotStandFor)
{
    for (const ModelCase& c : MODEL_CASES) {
        SCOPED_TRACE(c.name);
        ReferenceTerminal terminal = {};
        reference_open(&terminal, traits(c.erase_paints, c.wraps_at_once), 25, 80, c.utf8);
        // In two pieces, split inside the first sequence.
        reference_feed(&terminal, c.bytes.data(), 2);
        reference_feed(&terminal, c.bytes.data() + 2, c.bytes.size() - 2);
        ShownCell cell = reference_cell(terminal, c.row, c.column);
        EXPECT_EQ(static_cast<unsigned>(cell.character), static_cast<unsigned>(c.character));
        EXPECT_EQ(cell.foreground, c.foreground);
        EXPECT_EQ(cell.background, c.background);
        reference_feed(&terminal, sync_marker(0).data(), sync_marker(0).size());
        EXPECT_EQ(!terminal.faults.empty(), c.fault) << terminal.faults;
        reference_close(&terminal);
    }
}

// A marker ends what one feed takes: the bytes after it wait for the next.
// Another resizes the terminal where it stands in the bytes.
TEST(ReferenceTerminal, StopsAtEachSyncMarkerAndResizesAtASizeMarker)
{
    ReferenceTerminal terminal = {};
    reference_open(&terminal, traits(true, false), 25, 80, true);
    std::string bytes = "A" + sync_marker(0) + "B" + sync_marker(1);
    EXPECT_TRUE(reference_feed(&terminal, bytes.data(), bytes.size()));
    EXPECT_EQ(reference_cell(terminal, 0, 1).character, U' ');
    EXPECT_TRUE(reference_feed(&terminal, "", 0));
    EXPECT_EQ(reference_cell(terminal, 0, 1).character, U'B');
    EXPECT_FALSE(reference_feed(&terminal, "", 0));
    EXPECT_EQ(terminal.markers, 2);
    std::string resized = size_marker(30, 100) + "\033[30;100HC";
    reference_feed(&terminal, resized.data(), resized.size());
    EXPECT_EQ(terminal.rows, 30);
    EXPECT_EQ(terminal.columns, 100);
    EXPECT_EQ(reference_cell(terminal, 29, 99).character, U'C');
    reference_close(&terminal);
}

}  // namespace
