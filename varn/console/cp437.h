// Code page 437: the character set of the cells, and its conversion to and
// from the UTF-8 of the terminal and the POSIX file system, and the UTF-16
// of the Windows system's names.
#pragma once

namespace varn {

// The Unicode glyph of each code page 437 byte, the graphic characters of
// 0x01-0x1F and 0x7F included (0x00 shows as a blank).
extern const char16_t CP437_GLYPHS[256];

// A plain ASCII character for each byte, for a terminal whose character set
// has neither the glyph nor a line-drawing form of it: letters without their
// accents, "+", "-", "|" and "=" for lines, "#" for blocks. ASCII bytes stand
// for themselves, the controls' graphic characters for a look-alike.
extern const char CP437_STAND_INS[257];  // 256 and the literal's NUL

// The code page 437 byte for a Unicode code point, or -1 when it has none.
// Control characters (below 0x20, and 0x7F) have none.
int cp437_from_unicode(char32_t code_point);

// Decodes one UTF-8 character from length bytes: returns the bytes it takes
// (1-4) and sets *code_point; 0 when the bytes are a valid but incomplete
// start; -1 when the first byte cannot start a valid character (overlong
// forms, surrogates and values above 0x10FFFF are invalid).
int utf8_decode(const unsigned char* bytes, int length, char32_t* code_point);

// Appends the UTF-8 form of a code point to out; returns the bytes written (1-4).
int utf8_encode(char32_t code_point, char* out);

// Converts a NUL-terminated UTF-8 string to code page 437 into out (capacity
// bytes, NUL included). Returns the length, or -1 when a character is invalid
// or has no code page 437 form, or the result does not fit: never a cut name.
int utf8_to_cp437(const char* text, char* out, int capacity);

// Converts a NUL-terminated code page 437 string to UTF-8 into out (capacity
// bytes, NUL included). Returns the length, or -1 when it does not fit.
int cp437_to_utf8(const char* text, char* out, int capacity);

// Converts a NUL-terminated UTF-16 string to code page 437 into out
// (capacity bytes, NUL included). Returns the length, or -1 when a unit is a
// surrogate (no code page 437 character lies beyond U+FFFF) or has no code
// page 437 form, or the result does not fit.
int utf16_to_cp437(const char16_t* text, char* out, int capacity);

// Converts a NUL-terminated code page 437 string to UTF-16 into out
// (capacity units, NUL included), each byte one unit, as cp437_to_utf8
// converts it. Returns the length, or -1 when it does not fit.
int cp437_to_utf16(const char* text, char16_t* out, int capacity);

}  // namespace varn
