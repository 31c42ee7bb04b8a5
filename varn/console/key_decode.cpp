#include <varn/console/key_decode.h>

#include <varn/console/console.h>
#include <varn/console/cp437.h>

namespace varn {

// The key word of each single ASCII byte as a US keyboard produces it: the
// character with its key's scan code. Terminals send Backspace as DEL or
// Ctrl-H and Enter as CR or LF; all of them give the PC's Backspace and Enter.
// 0 (NUL, Ctrl-Space) is no key. Esc is decoded before this table is read.
static const unsigned short ASCII_KEYS[128] = {
    0x0000, 0x1E01, 0x3002, 0x2E03, 0x2004, 0x1205, 0x2106, 0x2207,  // 00
    0x0E08, 0x0F09, 0x1C0D, 0x250B, 0x260C, 0x1C0D, 0x310E, 0x180F,  // 08
    0x1910, 0x1011, 0x1312, 0x1F13, 0x1414, 0x1615, 0x2F16, 0x1117,  // 10
    0x2D18, 0x1519, 0x2C1A, 0x011B, 0x2B1C, 0x1B1D, 0x071E, 0x0C1F,  // 18
    0x3920, 0x0221, 0x2822, 0x0423, 0x0524, 0x0625, 0x0826, 0x2827,  // 20
    0x0A28, 0x0B29, 0x092A, 0x0D2B, 0x332C, 0x0C2D, 0x342E, 0x352F,  // 28
    0x0B30, 0x0231, 0x0332, 0x0433, 0x0534, 0x0635, 0x0736, 0x0837,  // 30
    0x0938, 0x0A39, 0x273A, 0x273B, 0x333C, 0x0D3D, 0x343E, 0x353F,  // 38
    0x0340, 0x1E41, 0x3042, 0x2E43, 0x2044, 0x1245, 0x2146, 0x2247,  // 40
    0x2348, 0x1749, 0x244A, 0x254B, 0x264C, 0x324D, 0x314E, 0x184F,  // 48
    0x1950, 0x1051, 0x1352, 0x1F53, 0x1454, 0x1655, 0x2F56, 0x1157,  // 50
    0x2D58, 0x1559, 0x2C5A, 0x1A5B, 0x2B5C, 0x1B5D, 0x075E, 0x0C5F,  // 58
    0x2960, 0x1E61, 0x3062, 0x2E63, 0x2064, 0x1265, 0x2166, 0x2267,  // 60
    0x2368, 0x1769, 0x246A, 0x256B, 0x266C, 0x326D, 0x316E, 0x186F,  // 68
    0x1970, 0x1071, 0x1372, 0x1F73, 0x1474, 0x1675, 0x2F76, 0x1177,  // 70
    0x2D78, 0x1579, 0x2C7A, 0x1A7B, 0x2B7C, 0x1B7D, 0x297E, 0x0E08,  // 78
};

// The keys of "ESC [ n ~" by n: the editing keys of both xterm (1-6) and the
// Linux console (1, 4, 7, 8 for Home and End), and F1-F10. F11 and F12 have
// no word in the BIOS read-key service and are dropped like other numbers.
static const unsigned short TILDE_KEYS[22] = {
    0,      KW_HOME, KW_INSERT, KW_DELETE, KW_END,  KW_PAGE_UP, KW_PAGE_DOWN, KW_HOME,  // 0
    KW_END, 0,       0,         0x3B00,    0x3C00,  0x3D00,     0x3E00,       0x3F00,   // 8
    0,      0x4000,  0x4100,    0x4200,    0x4300,  0x4400,                             // 16
};

// The bound of every look-up, taken from the table itself.
static const int TILDE_KEY_COUNT = static_cast<int>(sizeof TILDE_KEYS / sizeof TILDE_KEYS[0]);

// Shift-Tab, which xterm-like terminals send as "ESC [ Z".
static const int KW_BACK_TAB = 0x0F00;

// A CSI or SS3 sequence that reaches this many bytes without its final byte
// is garbage and is dropped, so such a stream can never stall the decoder.
static const int SEQUENCE_LIMIT = 32;

// The same bound for OSC and DCS strings, which are legitimately longer.
static const int STRING_LIMIT = 512;

static const unsigned char ESC = 0x1B;

// The key word of a final letter shared by CSI and SS3 (cursor keys in both
// cursor modes, Home, End, F1-F4), or 0.
static int letter_key(unsigned char final)
{
    switch (final) {
    case 'A': return KW_UP;
    case 'B': return KW_DOWN;
    case 'C': return KW_RIGHT;
    case 'D': return KW_LEFT;
    case 'H': return KW_HOME;
    case 'F': return KW_END;
    case 'P': return KW_F1;
    case 'Q': return KW_F1 + 0x100;
    case 'R': return KW_F1 + 0x200;
    case 'S': return KW_F1 + 0x300;
    default: return 0;
    }
}

// The keypad in application mode ("ESC O p" ... "ESC O y" and the operators),
// which a child program may leave set: the characters the keys are labelled
// with, with the PC keypad's scan codes (Num Lock on), Enter as Enter.
static int keypad_key(unsigned char final)
{
    switch (final) {
    case 'M': return KW_ENTER;
    case 'j': return 0x372A;  // *
    case 'k': return 0x4E2B;  // +
    case 'm': return 0x4A2D;  // -
    case 'n': return 0x532E;  // .
    case 'o': return 0x352F;  // /
    case 'p': return 0x5230;  // 0
    case 'q': return 0x4F31;  // 1
    case 'r': return 0x5032;  // 2
    case 's': return 0x5133;  // 3
    case 't': return 0x4B34;  // 4
    case 'u': return 0x4C35;  // 5
    case 'v': return 0x4D36;  // 6
    case 'w': return 0x4737;  // 7
    case 'x': return 0x4838;  // 8
    case 'y': return 0x4939;  // 9
    default: return 0;
    }
}

// The word of Alt with the key that types character: the letters and the
// top row's digits, minus and equals, shifted or not (Alt-A 0x1E00, Alt-1
// 0x7800 ... Alt-= 0x8300), or 0 for a key that has none.
static int alt_key(unsigned char character)
{
    if (character < 0x20 || character >= 0x7F)
        return 0;  // Alt with a control key: none
    int scan = ASCII_KEYS[character] >> 8;
    if ((scan >= 0x10 && scan <= 0x19) || (scan >= 0x1E && scan <= 0x26) || (scan >= 0x2C && scan <= 0x32))
        return scan << 8;
    if (scan >= 0x02 && scan <= 0x0D)
        return (scan + 0x76) << 8;
    return 0;
}

// What to return when the input ends before a sequence does: take nothing
// while more may come, else drop all of it.
static int cut_off(int length, bool complete)
{
    return complete ? length : 0;
}

// The key of a whole CSI sequence: parameter bytes params[0..count) and the
// final byte. Modifier parameters ("1;5A", "5;2~") give the plain key;
// private forms ('?', '<', ':' ...) and intermediate bytes are no key.
static int csi_key(const unsigned char* params, int count, unsigned char final)
{
    int values[2] = {-1, -1};  // -1: parameter left empty
    int index = 0;
    for (int i = 0; i < count; ++i) {
        unsigned char c = params[i];
        if (c == ';') {
            if (++index >= 2)
                return 0;
        } else if (c >= '0' && c <= '9') {
            int value = values[index] < 0 ? 0 : values[index];
            // Saturate: no key has a number this large, and it cannot overflow.
            values[index] = value >= 1000 ? 1000 : value * 10 + (c - '0');
        } else {
            return 0;
        }
    }
    if (final == '~')
        return values[0] >= 0 && values[0] < TILDE_KEY_COUNT ? TILDE_KEYS[values[0]] : 0;
    if (final == 'Z')
        return count == 0 ? KW_BACK_TAB : 0;
    if (values[0] > 1)
        return 0;
    return letter_key(final);
}

// Finds the final byte (0x40-0x7E) of a CSI or SS3 sequence, after the
// introducer in bytes[0..1] and any parameter and intermediate bytes. Returns
// its index, or -1 with *taken set when the sequence ends without one: cut
// off, longer than the bound, or broken by a byte that cannot continue it (a
// control, ESC, UTF-8), in which case the part before that byte is dropped
// and the byte is decoded on its own.
static int find_final(const unsigned char* bytes, int length, bool complete, int* taken)
{
    int i = 2;
    while (i < length && i < SEQUENCE_LIMIT && bytes[i] >= 0x20 && bytes[i] <= 0x3F)
        ++i;
    if (i >= SEQUENCE_LIMIT)
        *taken = SEQUENCE_LIMIT;
    else if (i == length)
        *taken = cut_off(length, complete);
    else if (bytes[i] < 0x40 || bytes[i] > 0x7E)
        *taken = i;
    else
        return i;
    return -1;
}

// ESC [ ... : bytes[0..1] are ESC [.
static int decode_csi(const unsigned char* bytes, int length, bool complete, int* key_word)
{
    if (length < 3)
        return cut_off(length, complete);
    // The Linux console's F1-F5: ESC [ [ A ... ESC [ [ E.
    if (bytes[2] == '[') {
        if (length < 4)
            return cut_off(length, complete);
        unsigned char final = bytes[3];
        if (final < 0x40 || final > 0x7E)
            return 3;
        if (final >= 'A' && final <= 'E')
            *key_word = KW_F1 + (final - 'A') * 0x100;
        return 4;
    }
    int taken = 0;
    int i = find_final(bytes, length, complete, &taken);
    if (i < 0)
        return taken;
    unsigned char final = bytes[i];
    // A mouse report in the default encoding, ESC [ M, carries three raw
    // bytes after its final byte.
    if (final == 'M' && i == 2)
        return length < 6 ? cut_off(length, complete) : 6;
    *key_word = csi_key(bytes + 2, i - 2, final);
    return i + 1;
}

// ESC O ... : bytes[0..1] are ESC O. Cursor keys in application mode, F1-F4,
// the application keypad; parameters before the final (old terminals' "ESC O
// 2 Q") carry modifiers and are ignored.
static int decode_ss3(const unsigned char* bytes, int length, bool complete, int* key_word)
{
    int taken = 0;
    int i = find_final(bytes, length, complete, &taken);
    if (i < 0)
        return taken;
    unsigned char final = bytes[i];
    int key = letter_key(final);
    *key_word = key != 0 ? key : keypad_key(final);
    return i + 1;
}

// ESC ] (OSC) or ESC P (DCS): a string ended by BEL or ST (ESC \). Any other
// ESC inside ends the string without being part of it, as on a terminal.
static int decode_string(const unsigned char* bytes, int length, bool complete)
{
    for (int i = 2; i < length; ++i) {
        if (i >= STRING_LIMIT)
            return STRING_LIMIT;
        if (bytes[i] == 0x07)
            return i + 1;
        if (bytes[i] == ESC) {
            if (i + 1 == length)
                return cut_off(length, complete);
            return bytes[i + 1] == '\\' ? i + 2 : i;
        }
    }
    return cut_off(length, complete);
}

// Input starting with ESC.
static int decode_escape(const unsigned char* bytes, int length, bool complete, int* key_word)
{
    if (length == 1) {
        // Alone it is the Esc key, unless the rest of a sequence is on its way.
        if (complete)
            *key_word = KW_ESC;
        return complete ? 1 : 0;
    }
    unsigned char next = bytes[1];
    // Esc and then a key that no terminal sends with Alt held: two keys,
    // as two quick presses that arrived together.
    if (next == ESC || next == '\r' || next == '\n' || next == '\t' || next == 0x7F || next == 0x08) {
        *key_word = KW_ESC;
        return 1;
    }
    if (next == '[')
        return decode_csi(bytes, length, complete, key_word);
    if (next == 'O')
        return decode_ss3(bytes, length, complete, key_word);
    if (next == ']' || next == 'P')
        return decode_string(bytes, length, complete);
    // ESC and a character is Alt with that character: the PC's word for that
    // Alt key where it has one, else no key, dropped as a pair (a whole
    // UTF-8 character included).
    if (next < 0x80) {
        *key_word = alt_key(next);
        return 2;
    }
    char32_t code_point;
    int used = utf8_decode(bytes + 1, length - 1, &code_point);
    if (used == 0)
        return cut_off(length, complete);
    return used < 0 ? 2 : 1 + used;
}

int decode_key(const unsigned char* bytes, int length, bool complete, int* key_word)
{
    *key_word = 0;
    if (length <= 0)
        return 0;
    unsigned char first = bytes[0];
    if (first == ESC)
        return decode_escape(bytes, length, complete, key_word);
    if (first < 0x80) {
        *key_word = ASCII_KEYS[first];
        return 1;
    }
    char32_t code_point;
    int used = utf8_decode(bytes, length, &code_point);
    if (used < 0)
        return 1;  // an invalid byte is dropped alone; decoding resumes after it
    if (used == 0)
        return cut_off(length, complete);
    int character = cp437_from_unicode(code_point);
    if (character > 0)
        *key_word = character;
    return used;
}

// The event of a report's button code b (the low bits the button, 3 a
// release in the older form; 64 and 65 the wheel; 32 motion) at cell
// (x, y) counted from 1.
static void mouse_event_of(int b, bool release, int x, int y, MouseEvent* event)
{
    *event = {MouseAction::release, -1, x - 1, y - 1};
    if ((b & 32) != 0)
        return;  // motion: not asked for, and dropped when it comes
    int button = b & 3;
    if ((b & 64) != 0) {
        if ((b & 128) == 0 && button < 2 && !release) {
            event->action = button == 0 ? MouseAction::wheel_up : MouseAction::wheel_down;
            event->button = 0;
        }
        return;
    }
    if ((b & 128) != 0)
        return;
    if (button == 3) {
        // The older form tells no button on a release: the left one is
        // the one the controls look at.
        event->button = MOUSE_LEFT;
        return;
    }
    // Button numbers of the reports: left, middle, right.
    static const int BUTTONS[3] = {MOUSE_LEFT, MOUSE_MIDDLE, MOUSE_RIGHT};
    event->action = release ? MouseAction::release : MouseAction::press;
    event->button = BUTTONS[button];
}

bool decode_mouse(const unsigned char* bytes, int length, MouseEvent* event)
{
    if (length < 6 || bytes[0] != ESC || bytes[1] != '[')
        return false;
    if (bytes[2] == 'M') {
        if (length != 6)
            return false;
        // Bytes below the form's offset (32, and 33 for a cell) make no
        // report of anything.
        if (bytes[3] < 32 || bytes[4] < 33 || bytes[5] < 33) {
            *event = {MouseAction::release, -1, 0, 0};
            return true;
        }
        mouse_event_of(bytes[3] - 32, (bytes[3] & 3) == 3, bytes[4] - 32, bytes[5] - 32, event);
        return true;
    }
    unsigned char final = bytes[length - 1];
    if (bytes[2] != '<' || (final != 'M' && final != 'm'))
        return false;
    int values[3] = {0, 0, 0};
    int index = 0;
    for (int i = 3; i < length - 1; ++i) {
        unsigned char c = bytes[i];
        if (c == ';') {
            if (++index >= 3)
                return false;
        } else if (c >= '0' && c <= '9') {
            values[index] = values[index] >= 100000 ? 100000 : values[index] * 10 + (c - '0');
        } else {
            return false;
        }
    }
    if (index != 2)
        return false;
    mouse_event_of(values[0], final == 'm', values[1], values[2], event);
    return true;
}

int device_attributes_length(const unsigned char* bytes, int length)
{
    if (length < 4 || bytes[0] != ESC || bytes[1] != '[' || bytes[2] != '?')
        return 0;
    int i = 3;
    while (i < length && i < STRING_LIMIT && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';'))
        ++i;
    return i > 3 && i < length && bytes[i] == 'c' ? i + 1 : 0;
}

}  // namespace varn
