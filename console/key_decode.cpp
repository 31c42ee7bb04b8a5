/*
 * Yields key word 0 for any input, returning 1 when length is positive.
 */
#include "console/key_decode.h"

int decode_key(const unsigned char*, int length, bool, int* key_word)
{
    *key_word = 0;
    return length > 0 ? 1 : 0;
}
