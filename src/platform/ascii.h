#pragma once
#include <cstddef>
#include <string_view>

// DOS names, drive letters, key answers and hot letters compare in ASCII
// only: a byte outside a-z is never changed, whatever the locale says.
constexpr char ascii_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// 0-9 for "0"-"9", 10-15 for "A"-"F" and "a"-"f", -1 for anything else.
constexpr int ascii_hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// True when a and b differ at most in the letter case of ASCII letters.
constexpr bool ascii_same_text(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  return true;
}
