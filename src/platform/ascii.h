#pragma once
#include <cstddef>
#include <string_view>

// DOS names, drive letters, key answers and hot letters compare in ASCII
// only: a byte outside a-z is never changed, whatever the locale says.
constexpr char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// True when a and b differ at most in the letter case of ASCII letters.
constexpr bool ascii_same_text(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  return true;
}
