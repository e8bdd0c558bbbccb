#pragma once
#include <cstddef>

// The byte written as two hex digits at text[0] and text[1], 0-255. A
// character that is not a hex digit counts as -1 and the result is taken
// modulo 256, so a damaged pair still gives a byte (and, in a record, almost
// always a checksum error) instead of stopping the caller.
int hex_byte_at(const char* text);

// The sum modulo 256 of the bytes of an Intel HEX record line: the digit
// pairs from line[1] (the character after the colon) to the end of the line.
// Only whole pairs inside the length are read; a lone last digit is left out.
// A record is sound when the sum is 0.
int hex_line_sum(const char* line, std::size_t length);
