// The Windows console device's pure parts: key events as BIOS key words,
// and the cursor shape as the console's cursor size.
#include "devices/windows/windows_console.h"

#include <gtest/gtest.h>

using namespace varn;

namespace {

// One key event and the word expected of it: down, virtual_key, scan, character and state fill the
// event record, while name only labels a failure.
struct KeyCase {
    const char* name;
    bool down;
    WORD virtual_key;
    WORD scan;
    WCHAR character;
    DWORD state;
    // For a plain key the scan code is the high byte and the character the low one: 0x1E and 0x61
    // give 0x1E61 for 'a'. A 0 expects the event to yield no key.
    int word;
};

constexpr DWORD ALT = LEFT_ALT_PRESSED;
// Windows reports AltGr as right Alt with left Ctrl. The pair must still type its character
// (0x1040 for '@'), whereas ALT with a letter leaves the low byte zero.
constexpr DWORD ALT_GR = RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED;

// Scan code 0x4F comes twice under Alt: without ENHANCED_KEY it is a keypad digit and expects 0,
// with it the grey End.
const KeyCase KEY_CASES[] = {
    {"Down", true, VK_DOWN, 0x50, 0, ENHANCED_KEY, KW_DOWN},
    {"Esc", true, VK_ESCAPE, 0x01, 0x1B, 0, KW_ESC},
    {"Esc without its character", true, VK_ESCAPE, 0x01, 0, 0, KW_ESC},
    {"Enter", true, VK_RETURN, 0x1C, 0x0D, 0, KW_ENTER},
    {"a", true, 'A', 0x1E, 'a', 0, 0x1E61},
    {"Shift-A", true, 'A', 0x1E, 'A', SHIFT_PRESSED, 0x1E41},
    {"Ctrl-A", true, 'A', 0x1E, 0x01, LEFT_CTRL_PRESSED, 0x1E01},
    {"F1", true, VK_F1, 0x3B, 0, 0, KW_F1},
    {"Shift-Tab", true, VK_TAB, 0x0F, 0x09, SHIFT_PRESSED, 0x0F00},
    {"Alt-X", true, 'X', 0x2D, 'x', ALT, 0x2D00},
    {"Alt-1", true, '1', 0x02, '1', ALT, 0x7800},
    {"Alt-=", true, VK_OEM_PLUS, 0x0D, '=', ALT, 0x8300},
    {"AltGr types its character", true, 'Q', 0x10, '@', ALT_GR, 0x1040},
    {"keypad 2 with Num Lock", true, VK_NUMPAD2, 0x50, '2', NUMLOCK_ON, 0x5032},
    {"keypad digit under Alt: part of a number", true, VK_NUMPAD1, 0x4F, 0, ALT, 0},
    {"grey End under Alt", true, VK_END, 0x4F, 0, ALT | ENHANCED_KEY, KW_END},
    {"Alt let go after a number: its character", false, VK_MENU, 0x38, 0x00E9, 0, 0x0082},
    {"e acute on its own key", true, 0, 0, 0x00E9, 0, 0x0082},
    {"no code page 437 form", true, 0, 0, 0x20AC, 0, 0},
    {"Shift alone", true, VK_SHIFT, 0x2A, 0, SHIFT_PRESSED, 0},
    {"Alt alone", true, VK_MENU, 0x38, 0, ALT, 0},
    {"Caps Lock", true, VK_CAPITAL, 0x3A, 0, CAPSLOCK_ON, 0},
    {"a let go", false, 'A', 0x1E, 'a', 0, 0},
};

TEST(WindowsConsoleKeys, EventsAreBiosWords)
{
    for (const KeyCase& c : KEY_CASES) {
        KEY_EVENT_RECORD key = {};
        key.bKeyDown = c.down ? TRUE : FALSE;
        key.wRepeatCount = 1;
        key.wVirtualKeyCode = c.virtual_key;
        key.wVirtualScanCode = c.scan;
        // The record's character is a union; values such as 0x20AC need its UTF-16 member.
        key.uChar.UnicodeChar = c.character;
        key.dwControlKeyState = c.state;
        EXPECT_EQ(key_event_word(key), c.word) << c.name;
    }
}

TEST(WindowsConsoleCursor, ShapeAsPercentOfTheCell)
{
    // The cell has eight lines, 0 to 7: 6..7 is 2 of 8, or 25 percent, and 4..0x0F is cut to 4..7,
    // or 50 percent.
    struct {
        CursorShape shape;
        int percent;
    } cases[] = {
        {{6, 7}, 25},       // the BIOS's underline
        {{0, 7}, 100},      // restore_cursor's full block
        {{0x1F, 0x1F}, 0},  // hide_cursor: outside the cell
        {{7, 6}, 0},        // start after end: none
        {{4, 0x0F}, 50},    // lines beyond the cell count to its foot
    };
    for (const auto& c : cases)
        EXPECT_EQ(cursor_percent(c.shape), c.percent) << c.shape.start << ".." << c.shape.end;
}

}  // namespace
