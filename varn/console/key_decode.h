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

}  // namespace varn
