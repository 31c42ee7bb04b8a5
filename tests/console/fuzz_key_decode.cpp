// libFuzzer target for the key decoder, built by scripts/fuzz-keys.
//
// Feeds the input through decode_key the way the device does: first as if
// more bytes might follow, then, when that takes nothing, as complete input.
// Checks that the decoder always makes progress, never claims more bytes than
// it was given, decides the same way whether or not more input may come once
// it has decided at all, never decides on part of a sequence what the whole
// would decide otherwise (a split sequence must not leak out as keys), and
// only ever reports key words a keyboard can give, nor a mouse report as a
// key.
#include <varn/console/console.h>
#include <varn/console/key_decode.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace varn;

// Scan codes of the keys that have no character: F1-F10, the cursor and
// editing keys, Shift-Tab.
static bool extended_scan(int scan)
{
    return (scan >= 0x3B && scan <= 0x44) || scan == 0x47 || scan == 0x48 || scan == 0x49 || scan == 0x4B ||
           scan == 0x4D || scan == 0x4F || scan == 0x50 || scan == 0x51 || scan == 0x52 || scan == 0x53 ||
           scan == 0x0F;
}

// Scan codes the BIOS gives for Alt with a letter or a top-row key.
static bool alt_scan(int scan)
{
    return (scan >= 0x10 && scan <= 0x19) || (scan >= 0x1E && scan <= 0x26) || (scan >= 0x2C && scan <= 0x32) ||
           (scan >= 0x78 && scan <= 0x83);
}

static bool valid_key_word(int word)
{
    if (word <= 0 || word > 0xFFFF)
        return false;
    int scan = word >> 8;
    int character = word & 0xFF;
    if (character == 0)
        return extended_scan(scan) || alt_scan(scan);
    // Without a scan code it is a code page 437 character that came as
    // UTF-8: never printable ASCII, which always carries its key's scan code.
    if (scan == 0)
        return character < 0x20 || character >= 0x7F;
    return character < 0x80 && scan <= 0x53;
}

static void check(bool condition)
{
    if (!condition)
        abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    int length = static_cast<int>(size);
    int at = 0;
    while (at < length) {
        int left = length - at;
        int waiting_word = -1;
        int waiting = decode_key(data + at, left, false, &waiting_word);
        check(waiting >= 0 && waiting <= left);
        int word = -1;
        int taken = decode_key(data + at, left, true, &word);
        check(taken >= 1 && taken <= left);
        if (waiting == 0) {
            check(waiting_word == 0);
        } else {
            check(waiting == taken && waiting_word == word);
        }
        check(word == 0 || valid_key_word(word));
        // A mouse report is only ever what was taken as no key, and its
        // cell is never before the terminal's first.
        MouseEvent event;
        if (decode_mouse(data + at, taken, &event))
            check(word == 0 && event.column >= -1 && event.row >= -1);
        // The same bytes arriving in pieces: each prefix either waits for
        // more or decides exactly as the whole input does.
        int longest = left < 40 ? left : 40;
        for (int part = 1; part < longest; ++part) {
            int part_word = -1;
            int part_taken = decode_key(data + at, part, false, &part_word);
            check(part_taken == 0 ? part_word == 0 : part_taken == taken && part_word == word);
        }
        at += taken;
    }
    int word = -1;
    check(decode_key(data, 0, true, &word) == 0 && word == 0);
    return 0;
}
