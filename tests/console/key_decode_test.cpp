/*
 * Tests decode_key, which turns terminal input bytes into PC key words, together with decode_mouse
 * and device_attributes_length. Most tests are tables of byte streams that check_streams runs
 * through decode_all, comparing the words that come out. Others call decode_key directly to pin
 * down how many bytes it takes, both while more input may follow and once the input is complete.
 * The mouse test first has decode_key take each sequence whole, then gives the same bytes to
 * decode_mouse.
 */
#include <varn/console/console.h>
#include <varn/console/cp437.h>
#include <varn/console/key_decode.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace varn;

namespace {

// A key word has the scan code in its high byte and the character in its low byte. Function keys
// F1 to F10 have consecutive scan codes, so each step from F1 adds 0x100.
const int KW_F5 = KW_F1 + 0x400;
// Shift-Tab is scan code 0x0F with no character, so the low byte is 0.
const int KW_BACK_TAB = 0x0F00;

// Decodes a whole buffer the way the device does once no more bytes come:
// each key is first tried as if more might follow, and only when that takes
// nothing is the decoder told the input is complete. Dropped bytes leave no
// word; a stall shows as a failure, never as a hang.
std::vector<int> decode_all(const std::string& input)
{
    std::vector<int> words;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(input.data());
    int length = static_cast<int>(input.size());
    int at = 0;
    // Each pass takes at least one byte or breaks out, so the loop ends however the decoder
    // behaves.
    while (at < length) {
        // -1 is no key word. If the decoder takes bytes without storing a word, the -1 lands in
        // the list and fails the comparison.
        int word = -1;
        int taken = decode_key(bytes + at, length - at, false, &word);
        if (taken == 0) {
            EXPECT_EQ(word, 0) << "a key reported while taking nothing";
            // With complete set the decoder has to take something, even if only to drop it; a lone
            // Esc becomes a key at this point.
            taken = decode_key(bytes + at, length - at, true, &word);
        }
        // Checked before the position moves: zero would loop forever, and more than what is left
        // would carry the next call past the end of the buffer.
        if (taken <= 0 || taken > length - at) {
            ADD_FAILURE() << "decoder took " << taken << " of " << length - at << " bytes";
            break;
        }
        if (word != 0)
            words.push_back(word);
        at += taken;
    }
    return words;
}

// Comparing text instead of numbers makes a failure print the words in hex: {0x1E61, 0x3062}
// becomes " 1E61 3062".
std::string hex(const std::vector<int>& words)
{
    std::string text;
    // A space, up to eight hex digits for a wrong word such as -1, and the NUL take ten
    // characters, so the buffer has room to spare.
    char item[16];
    for (int word : words) {
        snprintf(item, sizeof item, " %04X", word);
        text += item;
    }
    return text.empty() ? " (none)" : text;
}

struct StreamCase {
    const char* name;
    // A std::string carries its length, so an input can contain a NUL byte.
    std::string input;
    // An empty list means that the bytes must be taken and dropped without a key.
    std::vector<int> keys;
};

void check_streams(const std::vector<StreamCase>& cases)
{
    for (const StreamCase& c : cases) {
        std::vector<int> got = decode_all(c.input);
        EXPECT_EQ(hex(got), hex(c.keys)) << c.name;
    }
}



TEST(KeyDecode, PlainBytes)
{
    // The word for 'a' is scan code 0x1E and character 0x61, giving 0x1E61. 'A' is on the same
    // key, so only the low byte changes, and Ctrl-A gives 0x1E01. The NUL case passes its length
    // because a plain literal would end before the 'a'.
    check_streams({
        {"lower case letter", "a", {0x1E61}},
        {"upper case letter", "A", {0x1E41}},
        {"digit", "1", {0x0231}},
        {"space", " ", {0x3920}},
        {"shifted punctuation", "!~|\"", {0x0221, 0x297E, 0x2B7C, 0x2822}},
        {"carriage return is Enter", "\r", {KW_ENTER}},
        {"line feed is Enter", "\n", {KW_ENTER}},
        {"DEL is Backspace", "\x7f", {KW_BACKSPACE}},
        {"Ctrl-H is Backspace", "\x08", {KW_BACKSPACE}},
        {"tab", "\t", {KW_TAB}},
        {"Ctrl-A and Ctrl-Z", "\x01\x1a", {0x1E01, 0x2C1A}},
        {"NUL is dropped", std::string("\0a", 2), {0x1E61}},
    });
}

TEST(KeyDecode, EveryPrintableByteCarriesItsCharacterAndAScanCode)
{
    for (int c = 0x20; c < 0x7F; ++c) {
        unsigned char byte = static_cast<unsigned char>(c);
        int word = 0;
        // Complete is false, yet the byte must be taken at once: a printable character never waits
        // for more input.
        EXPECT_EQ(decode_key(&byte, 1, false, &word), 1) << c;
        EXPECT_EQ(word & 0xFF, c);
        EXPECT_NE(word >> 8, 0) << "no scan code for " << c;
    }
}

TEST(KeyDecode, CursorAndEditingKeys)
{
    // Modifiers are read and then ignored, so \x1b[1;5A is plain Up. The first number still
    // counts: \x1b[2A is taken whole but gives no key.
    check_streams({
        {"CSI arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {KW_UP, KW_DOWN, KW_RIGHT, KW_LEFT}},
        {"SS3 arrows", "\x1bOA\x1bOB\x1bOC\x1bOD", {KW_UP, KW_DOWN, KW_RIGHT, KW_LEFT}},
        {"arrows with modifiers", "\x1b[1;5A\x1b[1;2D\x1b[1;10B", {KW_UP, KW_LEFT, KW_DOWN}},
        {"Home in every form", "\x1b[H\x1bOH\x1b[1~\x1b[7~", {KW_HOME, KW_HOME, KW_HOME, KW_HOME}},
        {"End in every form", "\x1b[F\x1bOF\x1b[4~\x1b[8~", {KW_END, KW_END, KW_END, KW_END}},
        {"Page Up and Down", "\x1b[5~\x1b[6~", {KW_PAGE_UP, KW_PAGE_DOWN}},
        {"Insert and Delete", "\x1b[2~\x1b[3~", {KW_INSERT, KW_DELETE}},
        {"Ctrl-Delete and Shift-End", "\x1b[3;5~\x1b[1;2F", {KW_DELETE, KW_END}},
        {"Shift-Tab", "\x1b[Z", {KW_BACK_TAB}},
        {"arrow with a count is no key", "\x1b[2A", {}},
        {"cursor position report is no key", "\x1b[12;40R", {}},
    });
}

TEST(KeyDecode, FunctionKeys)
{
    // The tilde numbers are not consecutive: 15 is F5 and 17 is F6, while 16 and 22 belong to no
    // key. In the last row the four bytes \x1b[[F are dropped together, so the F does not show up
    // as a typed letter.
    check_streams({
        {"F1-F4 SS3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {KW_F1, KW_F1 + 0x100, KW_F1 + 0x200, KW_F1 + 0x300}},
        {"F1-F4 tilde", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~", {KW_F1, KW_F1 + 0x100, KW_F1 + 0x200, KW_F1 + 0x300}},
        {"F1-F5 Linux console", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
         {KW_F1, KW_F1 + 0x100, KW_F1 + 0x200, KW_F1 + 0x300, KW_F5}},
        {"F5-F10", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
         {KW_F5, KW_F1 + 0x500, KW_F1 + 0x600, KW_F1 + 0x700, KW_F1 + 0x800, KW_F10}},
        {"modified F keys give the plain key", "\x1b[1;2P\x1b[15;5~\x1bO2Q", {KW_F1, KW_F5, KW_F1 + 0x100}},
        {"F11, F12 and gaps are no key", "\x1b[23~\x1b[24~\x1b[16~\x1b[22~\x1b[0~\x1b[~", {}},
        {"Linux console sequence out of range", "\x1b[[Fa", {0x1E61}},
    });
}

TEST(KeyDecode, ApplicationKeypad)
{
    // The finals p to y stand for the digits 0 to 9, with the keypad's own scan codes: u is 5,
    // giving 0x4C35. An unknown final such as z is taken with its sequence, and the b after it is
    // an ordinary key.
    check_streams({
        {"keypad Enter", "\x1bOM", {KW_ENTER}},
        {"keypad digits", "\x1bOp\x1bOq\x1bOu\x1bOy", {0x5230, 0x4F31, 0x4C35, 0x4939}},
        {"keypad operators", "\x1bOj\x1bOk\x1bOm\x1bOn\x1bOo", {0x372A, 0x4E2B, 0x4A2D, 0x532E, 0x352F}},
        {"unknown SS3 final", "\x1bOzb", {0x3062}},
    });
}

TEST(KeyDecode, Escape)
{
    // What follows Esc decides. Another Esc, Enter, Tab or Backspace leaves Esc as a key of its
    // own, while other control bytes and bytes from 0x80 up are dropped along with it. The
    // literals are split before "a" because a hex escape would otherwise swallow it as another
    // digit.
    check_streams({
        {"lone Esc once input is complete", "\x1b", {KW_ESC}},
        {"Esc Esc is two Esc keys", "\x1b\x1b", {KW_ESC, KW_ESC}},
        {"Esc before a sequence", "\x1b\x1b[A", {KW_ESC, KW_UP}},
        // Two quick keys that arrived together, as on a slow link.
        {"Esc then Enter", "\x1b\r", {KW_ESC, KW_ENTER}},
        {"Esc then Enter as LF", "\x1b\n", {KW_ESC, KW_ENTER}},
        {"Esc then Tab", "\x1b\t", {KW_ESC, KW_TAB}},
        {"Esc then Backspace as DEL and as Ctrl-H", "\x1b\x7f\x1b\x08", {KW_ESC, KW_BACKSPACE, KW_ESC, KW_BACKSPACE}},
        {"Alt with a control key dropped as a pair", "\x1b\x01" "a", {0x1E61}},
        {"Alt with a UTF-8 character dropped", "\x1b\xc3\xa9" "a", {0x1E61}},
        {"Alt with an invalid byte dropped", "\x1b\x80" "a", {0x1E61}},
    });
}

// Esc and a printable character is Alt with that key: the PC's word for it
// (scan code, no character) where the BIOS has one, else no key.
TEST(KeyDecode, AltKeys)
{
    // Shifted characters share the word of their key, so '!' gives 0x7800 just as '1' does. Pairs
    // with no BIOS word are still taken whole: the character after the Esc must not come out as a
    // plain key, so the last punctuation row leaves just the 'b'.
    check_streams({
        {"Alt-A, lower or upper case", "\x1b" "a\x1b" "A", {0x1E00, 0x1E00}},
        {"Alt on each letter row", "\x1bq\x1bp\x1bl\x1bz\x1bm", {0x1000, 0x1900, 0x2600, 0x2C00, 0x3200}},
        {"Alt-1 ... Alt-0", "\x1b" "1\x1b" "9\x1b" "0", {0x7800, 0x8000, 0x8100}},
        {"Alt-minus and Alt-equals", "\x1b-\x1b=", {0x8200, 0x8300}},
        {"shifted top row gives the key's Alt word", "\x1b!\x1b)\x1b_\x1b+", {0x7800, 0x8100, 0x8200, 0x8300}},
        {"Alt with punctuation or space is no key", "\x1b;\x1b/\x1b \x1b~\x1b`" "b", {0x3062}},
        {"Alt-letter then a letter", "\x1bxa", {0x2D00, 0x1E61}},
    });
}

TEST(KeyDecode, Utf8)
{
    // A character from UTF-8 gets its code page 437 byte and scan code 0, so e acute is 0x0082.
    // This also keeps the glyph of byte 1 (0x0001) apart from Ctrl-A (0x1E01). In the broken
    // character, \xe2 is dropped alone, '(' is decoded afresh as 0x0A28, and the stray \xa1 is
    // dropped.
    check_streams({
        {"e acute", "\xc3\xa9", {0x0082}},
        {"u umlaut", "\xc3\xbc", {0x0081}},
        {"capital E acute", "\xc3\x89", {0x0090}},
        {"box drawing", "\xe2\x94\x80\xe2\x95\x94\xe2\x96\x88", {0x00C4, 0x00C9, 0x00DB}},
        {"glyph of a control byte", "\xe2\x98\xba", {0x0001}},
        {"no-break space", "\xc2\xa0", {0x00FF}},
        {"euro sign has no cp437 form", "a\xe2\x82\xac" "b", {0x1E61, 0x3062}},
        {"emoji has no cp437 form", "\xf0\x9f\x98\x80" "b", {0x3062}},
        {"C1 control is no key", "\xc2\x85" "b", {0x3062}},
        {"lone continuation byte", "\x80" "a", {0x1E61}},
        {"bytes that never start a character", "\xff\xfe\xc0\xc1" "a", {0x1E61}},
        {"overlong slash", "\xc0\xaf" "a", {0x1E61}},
        {"surrogate", "\xed\xa0\x80" "x", {0x2D78}},
        {"above U+10FFFF", "\xf4\x90\x80\x80" "x", {0x2D78}},
        {"broken character resumes at the bad byte", "\xe2(\xa1", {0x0A28}},
        {"character cut off at the end", "a\xe2\x94", {0x1E61}},
    });
}

TEST(KeyDecode, EveryCp437GlyphDecodesToItsByte)
{
    // Printable ASCII is skipped because those words carry a scan code and so never equal the bare
    // byte.
    for (int c = 1; c < 256; ++c) {
        if (c >= 0x20 && c < 0x7F)
            continue;
        char encoded[4];
        int length = utf8_encode(CP437_GLYPHS[c], encoded);
        int word = 0;
        // The whole character is there, so it must be taken in one call even though more input may
        // follow.
        EXPECT_EQ(decode_key(reinterpret_cast<unsigned char*>(encoded), length, false, &word), length) << c;
        EXPECT_EQ(word, c) << "glyph of byte " << c;
    }
}

TEST(KeyDecode, SequencesThatAreNoKey)
{
    // The older mouse report is \x1b[M and three raw bytes, taken by count, so \xff\xff is not
    // read as text. Paste markers vanish but the text between them decodes as if typed. An OSC
    // string ends at BEL or at \x1b\\; an Esc followed by anything else begins a new sequence,
    // which is how Up survives. The fourteen-digit number is beyond a 32-bit int and must still
    // end as no key.
    check_streams({
        {"SGR mouse press and release", "\x1b[<0;12;5M\x1b[<0;12;5ma", {0x1E61}},
        {"urxvt mouse", "\x1b[32;10;5Ma", {0x1E61}},
        {"default mouse report with raw bytes", "\x1b[M \xff\xff" "a\x1b[M!!!", {0x1E61}},
        {"focus in and out", "\x1b[I\x1b[O", {}},
        {"device attributes reply", "\x1b[?1;2c", {}},
        {"kitty key report", "\x1b[97;5u\x1b[1;5:3A", {}},
        {"bracketed paste keeps the text", "\x1b[200~hi\n\x1b[201~", {0x2368, 0x1769, KW_ENTER}},
        {"OSC ended by BEL", "\x1b]11;rgb:0000/0000/0000\x07" "a", {0x1E61}},
        {"OSC ended by ST", "\x1b]0;title\x1b\\a", {0x1E61}},
        {"DCS ended by ST", "\x1bP1$r0m\x1b\\b", {0x3062}},
        {"OSC broken off by a new sequence", "\x1b]0;ti\x1b[A", {KW_UP}},
        {"unknown tilde key", "\x1b[99~\x1b[12345678901234~", {}},
        {"intermediate byte", "\x1b[ qa", {0x1E61}},
    });
}

TEST(KeyDecode, BrokenSequencesDropOnlyThemselves)
{
    // A byte that cannot belong to the sequence is left for the next call: \x1b[1; is dropped,
    // then \x1b[A decodes as Up. When the input ends in mid-sequence, the partial bytes are
    // dropped and none of them comes out as a key.
    check_streams({
        {"CSI broken by a new sequence", "\x1b[1;\x1b[A", {KW_UP}},
        {"CSI broken by Enter", "\x1b[\r", {KW_ENTER}},
        {"CSI broken by UTF-8", "\x1b[1\xc3\xa9", {0x0082}},
        {"SS3 broken by DEL", "\x1bO\x7f", {KW_BACKSPACE}},
        {"Linux console sequence broken", "\x1b[[\ra", {KW_ENTER, 0x1E61}},
        {"CSI cut off at the end", "a\x1b[1;5", {0x1E61}},
        {"SS3 cut off at the end", "a\x1bO", {0x1E61}},
        {"OSC cut off at the end", "a\x1b]0;ti\x1b", {0x1E61}},
        {"mouse report cut off", "a\x1b[M !", {0x1E61}},
    });
}

TEST(KeyDecode, RunOfKeysInOneBuffer)
{
    // The final Esc waits in the first call and becomes a key once decode_all reports the input
    // complete; the sequences before it must leave no bytes behind for that to work.
    check_streams({
        {"mixed run",
         "ab\x1b[A\r\x1bOB\x7f\xc3\xa9\x1b[5~\x1b[1;5C\x1b",
         {0x1E61, 0x3062, KW_UP, KW_ENTER, KW_DOWN, KW_BACKSPACE, 0x0082, KW_PAGE_UP, KW_RIGHT, KW_ESC}},
    });
}

// Single calls: how many bytes are taken, with and without more input to come.
TEST(KeyDecode, IncompleteInputWaitsUnlessComplete)
{
    struct Case {
        const char* name;
        std::string input;
        // 0 means the decoder wants more bytes before it decides.
        int waiting_taken;  // with complete false
        int complete_taken;  // with complete true
        int key;             // in both cases where bytes are taken
    };
    // Forty-two bytes with no final byte. The decoder gives up after 32, so endless digits cannot
    // hold up the keys behind them.
    std::string long_csi = "\x1b[" + std::string(40, '1');
    // Strings such as window titles get a longer bound: of these 602 bytes, 512 are taken before
    // the decoder gives up.
    std::string long_osc = "\x1b]" + std::string(600, 'x');
    const Case cases[] = {
        {"nothing", "", 0, 0, 0},
        {"lone Esc", "\x1b", 0, 1, KW_ESC},
        {"ESC [", "\x1b[", 0, 2, 0},
        {"ESC [ 1 ;", "\x1b[1;", 0, 4, 0},
        {"ESC O", "\x1bO", 0, 2, 0},
        {"ESC O 5", "\x1bO5", 0, 3, 0},
        {"ESC [ [", "\x1b[[", 0, 3, 0},
        {"partial two-byte character", "\xc3", 0, 1, 0},
        {"partial three-byte character", "\xe2\x94", 0, 2, 0},
        {"Esc and a partial character", "\x1b\xc3", 0, 2, 0},
        {"partial mouse report", "\x1b[M a", 0, 5, 0},
        {"unterminated OSC", "\x1b]0;x", 0, 5, 0},
        {"OSC waiting for the end of ST", "\x1b]0;x\x1b", 0, 6, 0},
        {"whole arrow", "\x1b[A", 3, 3, KW_UP},
        {"arrow and more", "\x1b[1;5Axyz", 6, 6, KW_UP},
        {"mouse report taken whole", "\x1b[M !!a", 6, 6, 0},
        {"Esc Esc", "\x1b\x1b", 1, 1, KW_ESC},
        {"Esc then Enter", "\x1b\r", 1, 1, KW_ESC},
        {"Alt-x", "\x1bx", 2, 2, 0x2D00},
        {"Alt-;", "\x1b;", 2, 2, 0},
        {"Alt with a whole UTF-8 character", "\x1b\xe2\x94\x80", 4, 4, 0},
        {"invalid byte", "\x80\x80", 1, 1, 0},
        {"broken character", "\xe2(\xa1", 1, 1, 0},
        {"character without cp437 form", "\xf0\x9f\x98\x80", 4, 4, 0},
        {"CSI beyond the bound", long_csi, 32, 32, 0},
        {"CSI just short of the bound", long_csi.substr(0, 31), 0, 31, 0},
        {"OSC beyond the bound", long_osc, 512, 512, 0},
    };
    // Both calls start at the same first byte, so their results can be compared. Where the waiting
    // call already takes bytes, as for Alt-x with 2, the complete call must take the same number
    // and give the same word.
    for (const Case& c : cases) {
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(c.input.data());
        int length = static_cast<int>(c.input.size());
        int word = -1;
        EXPECT_EQ(decode_key(bytes, length, false, &word), c.waiting_taken) << c.name;
        // Taking nothing must still store 0 in the word, not leave the -1 from before the call.
        EXPECT_EQ(word, c.waiting_taken > 0 ? c.key : 0) << c.name;
        // Set back so that the second call cannot pass on the word stored by the first.
        word = -1;
        EXPECT_EQ(decode_key(bytes, length, true, &word), c.complete_taken) << c.name;
        EXPECT_EQ(word, c.key) << c.name;
    }
}

TEST(KeyDecode, EverySingleByteIsTakenWhenComplete)
{
    // Any single byte must be taken once the input is complete, even the first byte of a longer
    // character, or the device would be stuck on it.
    for (int c = 0; c < 256; ++c) {
        unsigned char byte = static_cast<unsigned char>(c);
        int word = -1;
        EXPECT_EQ(decode_key(&byte, 1, true, &word), 1) << c;
        // Byte 0 is left out because NUL is dropped without a key. Esc is included: alone in
        // complete input it is the Esc key.
        if (c != 0 && c < 0x80) {
            EXPECT_NE(word, 0) << "ASCII byte " << c << " makes no key";
        }
        // A byte from 0x80 up is at best part of a UTF-8 character, so on its own it gives no
        // word.
        if (c >= 0x80) {
            EXPECT_EQ(word, 0) << "lone byte " << c;
        }
    }
}

TEST(MouseDecode, ReportsInBothFormsAndWhatIsNoReport)
{
    // Each input is what decode_key took whole as no key; the cell comes
    // from 0. A report of nothing (motion, a fourth button, a sideways
    // wheel) is a release of button -1.
    constexpr MouseAction PRESS = MouseAction::press;
    constexpr MouseAction RELEASE = MouseAction::release;
    // In the extended form cells are written as decimal numbers from 1, so 12;5 is column 11, row
    // 4; button 20 is left plus Shift (4) and Ctrl (16). The older form adds 32 to each value in a
    // raw byte: '+' is 43, giving 11 and so column 10, and \xff gives the last column, 222. Its
    // release code, 3, names no button and is reported as the left one.
    struct {
        const char* name;
        std::string bytes;
        // False where decode_mouse must refuse the bytes; the fields after it are then
        // placeholders that are not compared.
        bool report;
        MouseAction action;
        // The wheel uses button 0. A cell byte below 32 cannot be a position, so that report
        // becomes a release of button -1 at 0, 0, even though its row byte is valid.
        int button, column, row;
    } cases[] = {
        {"extended left press", "\x1b[<0;12;5M", true, PRESS, MOUSE_LEFT, 11, 4},
        {"extended left release", "\x1b[<0;12;5m", true, RELEASE, MOUSE_LEFT, 11, 4},
        {"extended middle press", "\x1b[<1;1;1M", true, PRESS, MOUSE_MIDDLE, 0, 0},
        {"extended right release", "\x1b[<2;80;25m", true, RELEASE, MOUSE_RIGHT, 79, 24},
        {"extended press with Shift and Ctrl", "\x1b[<20;3;4M", true, PRESS, MOUSE_LEFT, 2, 3},
        {"extended wheel up", "\x1b[<64;40;10M", true, MouseAction::wheel_up, 0, 39, 9},
        {"extended wheel down", "\x1b[<65;40;10M", true, MouseAction::wheel_down, 0, 39, 9},
        {"extended wide terminal", "\x1b[<0;300;120M", true, PRESS, MOUSE_LEFT, 299, 119},
        {"extended motion", "\x1b[<32;5;5M", true, RELEASE, -1, 4, 4},
        {"extended sideways wheel", "\x1b[<66;5;5M", true, RELEASE, -1, 4, 4},
        {"extended fourth button", "\x1b[<128;5;5M", true, RELEASE, -1, 4, 4},
        {"older left press", "\x1b[M +%", true, PRESS, MOUSE_LEFT, 10, 4},
        {"older right press", "\x1b[M\"!!", true, PRESS, MOUSE_RIGHT, 0, 0},
        {"older release", "\x1b[M#+%", true, RELEASE, MOUSE_LEFT, 10, 4},
        {"older wheel down", "\x1b[Ma+%", true, MouseAction::wheel_down, 0, 10, 4},
        {"older at column 223", "\x1b[M \xff!", true, PRESS, MOUSE_LEFT, 222, 0},
        {"older motion", "\x1b[M@+%", true, RELEASE, -1, 10, 4},
        {"older, a control byte for a cell", "\x1b[M \x01%", true, RELEASE, -1, 0, 0},
        {"a key: Down", "\x1b[B", false, PRESS, 0, 0, 0},
        {"urxvt form", "\x1b[32;10;5M", false, PRESS, 0, 0, 0},
        {"extended, two numbers", "\x1b[<0;12M", false, PRESS, 0, 0, 0},
        {"extended, four numbers", "\x1b[<0;1;2;3M", false, PRESS, 0, 0, 0},
        {"extended, another final", "\x1b[<0;12;5c", false, PRESS, 0, 0, 0},
        {"device attributes", "\x1b[?64;1;2c", false, PRESS, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // No case expects 99, so a button, column or row that decode_mouse fails to set is
        // noticed.
        MouseEvent event = {PRESS, 99, 99, 99};
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(c.bytes.data());
        int length = static_cast<int>(c.bytes.size());
        int word = -1;
        // The decoder takes each whole, a report as no key.
        EXPECT_EQ(decode_key(bytes, length, false, &word), length) << c.name;
        // Input that is no report may well be a key, as Down is, so its word is not checked here.
        if (c.report) {
            EXPECT_EQ(word, 0) << c.name;
        }
        // Stops the test on a mismatch, since the fields below mean something only when a report
        // was recognised.
        ASSERT_EQ(decode_mouse(bytes, length, &event), c.report) << c.name;
        if (!c.report)
            continue;
        EXPECT_EQ(event.action, c.action) << c.name;
        EXPECT_EQ(event.button, c.button) << c.name;
        EXPECT_EQ(event.column, c.column) << c.name;
        EXPECT_EQ(event.row, c.row) << c.name;
    }
    // The round trip's answer, however long (beyond a key's 32 bytes), or none.
    struct {
        std::string bytes;
        // Counts from the Esc through the final c and nothing after it: \x1b[?6c followed by Down
        // gives 5, leaving the arrow's bytes alone. It is 0 when the c has not come, no number is
        // given, the '?' is absent, or the sequence is of another kind.
        int length;
    } answers[] = {
        {"\x1b[?62;22c", 9},
        {"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28cq", 35},
        {"\x1b[?6c\x1b[B", 5},
        {"\x1b[?62;22", 0},
        {"\x1b[?c", 0},
        {"\x1b[62c", 0},
        {"\x1b[<0;1;1M", 0},
    };
    // The failure message leaves out the first byte, the Esc, so it prints as text and the
    // terminal does not act on it as a sequence.
    for (const auto& a : answers)
        EXPECT_EQ(device_attributes_length(reinterpret_cast<const unsigned char*>(a.bytes.data()),
                                           static_cast<int>(a.bytes.size())),
                  a.length)
            << a.bytes.substr(1);
}

}  // namespace
