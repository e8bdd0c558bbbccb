#include "files/hex_text.h"

int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

int hex_byte_at(const char* text) {
  int value = 16 * hex_digit_value(text[0]) + hex_digit_value(text[1]);
  return (value % 256 + 256) % 256;
}

int hex_line_sum(const char* line, std::size_t length) {
  int sum = 0;
  for (std::size_t i = 1; i + 1 < length; i += 2) sum += hex_byte_at(line + i);
  return sum % 256;
}
