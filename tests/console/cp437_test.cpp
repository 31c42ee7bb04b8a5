#include <varn/console/cp437.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

using namespace varn;

// Runs a table of conversions (text, capacity, the result, the text
// expected when the result is a length) through convert, whose output is
// of Out.
template <typename Out, typename Case, size_t count, typename Convert>
void expect_conversions(const Case (&cases)[count], Convert convert)
{
    for (const Case& c : cases) {
        // Sixteen units must cover the largest capacity in the tables, which is 13 now. The
        // converter is told the case's capacity, not this size, so a bigger capacity in a table
        // needs a bigger buffer here.
        Out out[16];
        int result = convert(c.text, out, c.capacity);
        EXPECT_EQ(result, c.result) << "case " << &c - cases;
        // Failing cases have a null expected text, so a string may be built from it only when a
        // length was expected. The real result is tested too, because after a failure the buffer
        // need not hold a terminated string.
        if (c.result >= 0 && result >= 0) {
            EXPECT_EQ(std::basic_string<Out>(out), std::basic_string<Out>(c.expected)) << "case " << &c - cases;
        }
    }
}

TEST(Cp437, EveryGlyphMapsBackToItsByte)
{
    // Starts at 1 because byte 0x00 shares its blank with the space and cannot map back to itself.
    for (int c = 1; c < 256; ++c) {
        if (c >= 0x20 && c < 0x7F) {
            EXPECT_EQ(CP437_GLYPHS[c], c) << "ASCII byte " << c << " shows as itself";
            EXPECT_EQ(cp437_from_unicode(static_cast<char32_t>(c)), c);
        } else {
            // 0xA0 itself is allowed: byte 0xFF shows as the no-break space, U+00A0. Byte 0x7F
            // takes this branch as well, since it has a glyph of its own.
            EXPECT_GE(CP437_GLYPHS[c], 0xA0) << "byte " << c << " shows as a graphic character";
            EXPECT_EQ(cp437_from_unicode(CP437_GLYPHS[c]), c) << "glyph of byte " << c;
        }
    }
    // 0x00 shows as a blank; a blank comes back as the space, not as 0x00.
    EXPECT_EQ(CP437_GLYPHS[0], u' ');
    EXPECT_EQ(cp437_from_unicode(U' '), 0x20);
}

TEST(Cp437, StandInsArePlainAscii)
{
    EXPECT_EQ(CP437_STAND_INS[256], 0);
    for (int c = 0; c < 256; ++c) {
        // Plain char may be signed; the cast keeps a value above 0x7F from turning negative before
        // the range check.
        unsigned char stand_in = static_cast<unsigned char>(CP437_STAND_INS[c]);
        EXPECT_TRUE(stand_in >= 0x20 && stand_in < 0x7F) << "byte " << c;
        if (c >= 0x20 && c < 0x7F) {
            EXPECT_EQ(stand_in, c) << "ASCII byte " << c << " stands for itself";
        }
    }
    // Blanks stay blanks; everything else shows as something.
    for (int c : {0x00, 0x20, 0xFF})
        EXPECT_EQ(CP437_STAND_INS[c], ' ') << "byte " << c;
    // Bytes 0x00 and 0xFF lie outside the loop and 0x20 is skipped, which leaves out just the
    // three blanks checked above.
    for (int c = 1; c < 0xFF; ++c) {
        if (c != 0x20) {
            EXPECT_NE(CP437_STAND_INS[c], ' ') << "byte " << c;
        }
    }
}

TEST(Cp437, StandInsByKind)
{
    struct Case {
        const char* kind;
        const char* bytes;
        const char* stand_ins;
    };
    const Case cases[] = {
        {"single-line frame", "\xda\xc4\xbf\xb3\xc0\xd9\xc3\xb4\xc2\xc1\xc5", "+-+|+++++++"},
        {"double-line frame", "\xc9\xcd\xbb\xba\xc8\xbc\xcc\xb9\xcb\xca\xce", "+=+|+++++++"},
        {"mixed corners and the title art's foot", "\xd5\xd6\xb8\xb7\xd0\xcf", "++++++"},
        {"blocks and shades", "\xdb\xdc\xdd\xde\xdf\xb0\xb1\xb2\xfe", "#########"},
        {"accented letters", "\x80\x81\x82\x8e\x90\x99\x9a\xa4\xa5", "CueAEOUnN"},
        {"arrows and triangles", "\x18\x19\x1a\x1b\x1e\x1f\x10\x11", "^v><^v><"},
        {"signs", "\x9c\xf1\xf2\xf3\xf8\xad\xa8", "L+><o!?"},
    };
    for (const Case& c : cases) {
        std::string got;
        // The walk ends at the NUL, so byte 0x00 cannot be part of a row. The index is cast to
        // unsigned char because a byte such as \xda would be negative where char is signed.
        for (const char* p = c.bytes; *p; ++p)
            got += CP437_STAND_INS[static_cast<unsigned char>(*p)];
        EXPECT_EQ(got, c.stand_ins) << c.kind;
    }
}

TEST(Cp437, CodePointsWithoutAByte)
{
    // 0x01 and 0x7F are here although bytes 0x01 and 0x7F have glyphs: those glyphs are other code
    // points, and the control codes themselves map to nothing.
    const char32_t none[] = {0x00, 0x01, 0x0A, 0x1B, 0x1F, 0x7F, 0x80, 0x9F, 0xC0, 0x20AC, 0xFFFD, 0x1F600, 0x10FFFF};
    for (char32_t code_point : none)
        EXPECT_EQ(cp437_from_unicode(code_point), -1) << std::hex << static_cast<unsigned>(code_point);
}

TEST(Cp437, Utf8Decode)
{
    struct Case {
        std::string bytes;
        // A positive result is the number of bytes taken, 0 means the bytes could still begin a
        // character, and -1 means they cannot.
        int result;
        char32_t code_point;  // when result > 0
    };
    // A bad second byte is refused before the rest arrives: after \xe0 it must be at least \xa0,
    // so \xe0\x80 gives -1 at once, while \xe2\x82 gives 0 and waits for a third byte.
    const Case cases[] = {
        // Valid, at the boundaries of each length.
        {"A", 1, 0x41},
        {"\x7f", 1, 0x7F},
        {"\xc2\x80", 2, 0x80},
        {"\xc3\xa9", 2, 0xE9},
        {"\xdf\xbf", 2, 0x7FF},
        {"\xe0\xa0\x80", 3, 0x800},
        {"\xe2\x94\x80", 3, 0x2500},
        {"\xed\x9f\xbf", 3, 0xD7FF},
        {"\xee\x80\x80", 3, 0xE000},
        {"\xef\xbf\xbf", 3, 0xFFFF},
        {"\xf0\x90\x80\x80", 4, 0x10000},
        {"\xf4\x8f\xbf\xbf", 4, 0x10FFFF},
        {"\xc3\xa9xyz", 2, 0xE9},
        // Overlong forms.
        {"\xc0\x80", -1, 0},
        {"\xc1\xbf", -1, 0},
        {"\xe0\x80\x80", -1, 0},
        {"\xe0\x9f\xbf", -1, 0},
        {"\xf0\x80\x80\x80", -1, 0},
        {"\xf0\x8f\xbf\xbf", -1, 0},
        // Surrogates.
        {"\xed\xa0\x80", -1, 0},
        {"\xed\xbf\xbf", -1, 0},
        // Above U+10FFFF.
        {"\xf4\x90\x80\x80", -1, 0},
        {"\xf5\x80\x80\x80", -1, 0},
        {"\xff", -1, 0},
        // Bad continuation bytes.
        {"\x80", -1, 0},
        {"\xbf", -1, 0},
        {"\xc3(", -1, 0},
        {"\xe2\x82(", -1, 0},
        {"\xf0\x9f\x98(", -1, 0},
        // Incomplete starts, and prefixes that already show an invalid form.
        {"", 0, 0},
        {"\xc3", 0, 0},
        {"\xe2\x82", 0, 0},
        {"\xf0\x9f\x98", 0, 0},
        {"\xe0\x80", -1, 0},
        {"\xed\xa0", -1, 0},
        {"\xf4\x90", -1, 0},
    };
    for (const Case& c : cases) {
        // The start value lies in the surrogate range, so no valid character decodes to it and a
        // success that stores nothing is noticed.
        char32_t code_point = 0xDEAD;
        int result = utf8_decode(reinterpret_cast<const unsigned char*>(c.bytes.data()),
                                 static_cast<int>(c.bytes.size()), &code_point);
        EXPECT_EQ(result, c.result) << "case " << &c - cases;
        if (c.result > 0) {
            EXPECT_EQ(code_point, c.code_point) << "case " << &c - cases;
        }
    }
}

TEST(Cp437, Utf8EncodeRoundTrips)
{
    const char32_t points[] = {0x00, 0x41, 0x7F, 0x80, 0xE9, 0x7FF, 0x800, 0x2500, 0xFFFF, 0x10000, 0x1F600, 0x10FFFF};
    for (char32_t code_point : points) {
        // Four bytes hold the longest form and leave no room for a NUL, so the length is handed on
        // to the decoder.
        char encoded[4];
        int length = utf8_encode(code_point, encoded);
        // The points sit on both sides of each limit: 0x7FF takes two bytes, 0x800 three, 0xFFFF
        // three and 0x10000 four.
        int expected = code_point < 0x80 ? 1 : code_point < 0x800 ? 2 : code_point < 0x10000 ? 3 : 4;
        EXPECT_EQ(length, expected);
        char32_t decoded = 0;
        EXPECT_EQ(utf8_decode(reinterpret_cast<unsigned char*>(encoded), length, &decoded), length);
        EXPECT_EQ(decoded, code_point);
    }
}

TEST(Cp437, Utf8ToCp437)
{
    struct Case {
        const char* text;
        int capacity;
        int result;
        const char* expected;  // when result >= 0
    };
    // Capacity counts the NUL, so "abc" fits in 4 but fails in 3 instead of being cut short. It is
    // measured in output bytes: the three box characters are nine bytes of UTF-8 yet need a
    // capacity of 4.
    const Case cases[] = {
        {"GAME.SCE", 13, 8, "GAME.SCE"},
        {"CAF\xc3\x89.MAP", 13, 8, "CAF\x90.MAP"},
        {"\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97", 4, 3, "\xc9\xcd\xbb"},
        {"", 1, 0, ""},
        {"abc", 4, 3, "abc"},
        {"abc", 3, -1, nullptr},  // no room for the NUL
        {"", 0, -1, nullptr},
        {"\xe2\x82\xac.MAP", 13, -1, nullptr},  // the euro sign has no byte
        {"a\x01" "b", 13, -1, nullptr},          // nor have controls
        {"a\xc3", 13, -1, nullptr},              // cut-off character
        {"\xc0\xaf", 13, -1, nullptr},           // overlong
        {"\xed\xa0\x80", 13, -1, nullptr},       // surrogate
    };
    expect_conversions<char>(cases, utf8_to_cp437);
}

TEST(Cp437, Cp437ToUtf8)
{
    struct Case {
        const char* text;
        int capacity;
        int result;
        const char* expected;
    };
    // "CAF\x90" needs three bytes, two for the accented letter and one for the NUL, so 6 is enough
    // and 5 fails. Controls pass in this direction though utf8_to_cp437 refuses them, so such text
    // does not round-trip.
    const Case cases[] = {
        {"GAME.SCE", 9, 8, "GAME.SCE"},
        {"CAF\x90", 6, 5, "CAF\xc3\x89"},
        {"CAF\x90", 5, -1, nullptr},  // the two-byte character does not fit
        {"\xc9\xcd\xbb", 10, 9, "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97"},
        {"\xc9\xcd\xbb", 9, -1, nullptr},
        {"\x01\x7f", 3, 2, "\x01\x7f"},  // controls and DEL pass through as bytes
        {"\xff", 3, 2, "\xc2\xa0"},
        {"", 1, 0, ""},
        {"", 0, -1, nullptr},
    };
    expect_conversions<char>(cases, cp437_to_utf8);
}

TEST(Cp437, UpperHalfRoundTripsThroughUtf8)
{
    char text[129];
    for (int i = 0; i < 128; ++i)
        text[i] = static_cast<char>(0x80 + i);
    text[128] = 0;
    // A glyph takes at most three bytes here, so 128 of them and the NUL need no more than 385.
    char utf8[400];
    int length = cp437_to_utf8(text, utf8, sizeof utf8);
    // Each of these characters takes at least two bytes, so a length of 128 or less is wrong. The
    // assertion stops the test before a failed conversion is read back.
    ASSERT_GT(length, 128);
    char back[129];
    ASSERT_EQ(utf8_to_cp437(utf8, back, sizeof back), 128);
    EXPECT_EQ(std::string(back), std::string(text));
}

TEST(Cp437, Utf16ToCp437)
{
    struct Case {
        const char16_t* text;
        int capacity;
        int result;
        const char* expected;  // when result >= 0
    };
    // Both halves of a surrogate pair and a lone surrogate fail the whole conversion; nothing is
    // replaced or skipped.
    const Case cases[] = {
        {u"GAME.SCE", 13, 8, "GAME.SCE"},
        {u"caf\u00e9.MAP", 13, 8, "caf\x82.MAP"},
        {u"\u2554\u2550\u2557", 4, 3, "\xc9\xcd\xbb"},
        {u"", 1, 0, ""},
        {u"abc", 3, -1, nullptr},      // no room for the NUL
        {u"", 0, -1, nullptr},
        {u"\u20ac.MAP", 13, -1, nullptr},  // the euro sign has no byte
        {u"a\u0009b", 13, -1, nullptr},     // nor have controls
        {u"\U0001F600", 13, -1, nullptr},   // a surrogate pair
        {u"a\xd800" "b", 13, -1, nullptr},  // a lone surrogate
    };
    expect_conversions<char>(cases, utf16_to_cp437);
}

TEST(Cp437, Cp437ToUtf16)
{
    struct Case {
        const char* text;
        int capacity;
        int result;
        const char16_t* expected;
    };
    // Capacity counts 16-bit units, not bytes: "caf\x82" needs 5 here with its NUL, where UTF-8
    // needs 6.
    const Case cases[] = {
        {"GAME.SCE", 9, 8, u"GAME.SCE"},
        {"caf\x82", 5, 4, u"caf\u00e9"},
        {"caf\x82", 4, -1, nullptr},
        {"\x01\x7f", 3, 2, u"\x01\x7f"},  // controls and DEL pass through
        {"\xff", 2, 1, u"\u00a0"},
        {"", 1, 0, u""},
        {"", 0, -1, nullptr},
    };
    expect_conversions<char16_t>(cases, cp437_to_utf16);
}
