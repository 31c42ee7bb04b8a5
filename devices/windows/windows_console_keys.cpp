// The Windows console's key events as BIOS key words. The console reports
// each key with the keyboard's own scan code and the character it types, so
// a key is already the BIOS's word: scan code times 256 plus the character,
// in code page 437.
#include <varn/console/cp437.h>
#include "devices/windows/windows_console.h"

namespace varn {

// Scan codes the word depends on.
constexpr int SCAN_ONE = 0x02;     // the top row: 1 ... 0, minus, equals
constexpr int SCAN_EQUALS = 0x0D;
constexpr int SCAN_TAB = 0x0F;
constexpr int SCAN_KEYPAD_7 = 0x47;  // the keypad's digits, 7 ... 3, 0 and the point
constexpr int SCAN_KEYPAD_MINUS = 0x4A;
constexpr int SCAN_KEYPAD_PLUS = 0x4E;
constexpr int SCAN_KEYPAD_POINT = 0x53;
// Alt with the top row's keys: Alt-1 0x7800 ... Alt-= 0x8300.
constexpr int ALT_TOP_ROW_OFFSET = 0x76;
constexpr int KW_BACK_TAB = 0x0F00;

// The keys that only change others: the modifiers and the locks.
static bool modifier_key(WORD virtual_key)
{
    switch (virtual_key) {
    case VK_SHIFT: case VK_CONTROL: case VK_MENU:
    case VK_LSHIFT: case VK_RSHIFT: case VK_LCONTROL: case VK_RCONTROL: case VK_LMENU: case VK_RMENU:
    case VK_LWIN: case VK_RWIN: case VK_CAPITAL: case VK_NUMLOCK: case VK_SCROLL:
        return true;
    default:
        return false;
    }
}

// The code page 437 byte of a character the console typed, or -1: control
// characters (Ctrl with a letter, Enter, Esc, Backspace) stand as they are.
static int character_byte(WCHAR unit)
{
    if (unit < 0x20 || unit == 0x7F)
        return unit;
    return cp437_from_unicode(unit);
}

// The character of a key that always types one, for a console that
// reports the key without it (Wine's gives Esc so), or 0.
static WCHAR control_character(WORD virtual_key)
{
    switch (virtual_key) {
    case VK_ESCAPE: return 0x1B;
    case VK_RETURN: return 0x0D;
    case VK_BACK: return 0x08;
    case VK_TAB: return 0x09;
    default: return 0;
    }
}

int key_event_word(const KEY_EVENT_RECORD& key)
{
    WCHAR unit = key.uChar.UnicodeChar;
    if (!key.bKeyDown) {
        // Alt let go after a character's number typed on the keypad brings
        // the character, with no scan code, as the BIOS gives it.
        int character = character_byte(unit);
        return key.wVirtualKeyCode == VK_MENU && unit != 0 && character > 0 ? character : 0;
    }
    if (modifier_key(key.wVirtualKeyCode))
        return 0;
    int scan = key.wVirtualScanCode & 0xFF;
    DWORD state = key.dwControlKeyState;
    bool alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
    bool ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
    // AltGr comes as right Alt with Ctrl: with a character, that character.
    if (alt && !(ctrl && unit != 0)) {
        // A digit of a character's number, on the keypad: no key of its own.
        bool keypad = (state & ENHANCED_KEY) == 0 && scan >= SCAN_KEYPAD_7 && scan <= SCAN_KEYPAD_POINT &&
                      scan != SCAN_KEYPAD_MINUS && scan != SCAN_KEYPAD_PLUS;
        if (keypad)
            return 0;
        if (scan >= SCAN_ONE && scan <= SCAN_EQUALS)
            return (scan + ALT_TOP_ROW_OFFSET) << 8;
        return scan << 8;
    }
    if (scan == SCAN_TAB && (state & SHIFT_PRESSED) != 0)
        return KW_BACK_TAB;
    if (unit == 0)
        unit = control_character(key.wVirtualKeyCode);
    // A key that types a character on the keyboard's layout but brought
    // none is a dead key: the key after it brings the character. (The layout
    // marks dead keys in the top bit of their character; a console may also
    // give a key of a layout other than the one this program reads.)
    if (unit == 0 && !ctrl && MapVirtualKeyW(key.wVirtualKeyCode, MAPVK_VK_TO_CHAR) != 0)
        return 0;
    if (unit == 0)
        return scan << 8;
    int character = character_byte(unit);
    return character > 0 ? scan << 8 | character : 0;
}

}  // namespace varn
