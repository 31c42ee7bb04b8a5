// Turns the bytes a terminal sends for keys into BIOS key words.
#pragma once

namespace varn {

// Decodes the first key of length bytes of terminal input.
// Returns the number of bytes taken and sets *key_word to the key's BIOS
// word, or to 0 when those bytes make no key the system knows (they are
// dropped). Returns 0, taking nothing, when the bytes are the incomplete start
// of a longer sequence and complete is false: the caller waits briefly for
// more. With complete set (no more bytes are coming soon) every input yields
// at least one byte taken: a lone Esc is the Esc key, a cut-off sequence is
// dropped.
int decode_key(const unsigned char* bytes, int length, bool complete, int* key_word);

struct MouseEvent;

// Whether the length bytes decode_key took as no key are one mouse report,
// in the extended form (ESC [ < b ; x ; y M or m) or the older one (ESC [ M
// and three bytes): true with *event set, the cell in the terminal's own
// columns and rows from 0. A report of motion, of a button beyond the
// third, or of a sideways wheel is a report still, of nothing: *event's
// action is then a release of button -1.
bool decode_mouse(const unsigned char* bytes, int length, MouseEvent* event);

// The length of the terminal's answer to the primary device attributes
// query (ESC [ ? n ; n ... c, the round trip's end) whole at the start of
// the length bytes, or 0. An answer may be longer than any key's sequence.
int device_attributes_length(const unsigned char* bytes, int length);

}  // namespace varn
