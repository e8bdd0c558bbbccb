#include "files/hex_text.h"

#include "platform/ascii.h"

int hex_byte_at(const char* text) {
  int value = 16 * ascii_hex_digit(text[0]) + ascii_hex_digit(text[1]);
  return (value % 256 + 256) % 256;
}

int hex_line_sum(const char* line, std::size_t length) {
  int sum = 0;
  for (std::size_t i = 1; i + 1 < length; i += 2) sum += hex_byte_at(line + i);
  return sum % 256;
}
