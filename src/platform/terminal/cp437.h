#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The Unicode character that shows a code page 437 byte.
char32_t cp437_unicode(std::uint8_t byte);
// A run of code page 437 bytes as UTF-8.
std::string cp437_to_utf8(std::string_view bytes);
// A UTF-8 text (a file name from the Linux disk) in code page 437 bytes, one
// byte a character: printable ASCII as it is, a character of the upper half
// (é, Ä, ß, £...) as its byte there, and '?' for a control character, a
// character the code page lacks or a byte that is not UTF-8.
std::string utf8_to_cp437(std::string_view text);
// Appends the UTF-8 bytes of a character of the Basic Multilingual Plane,
// where every code page 437 character lies.
void append_utf8(std::string& out, char32_t c);

// The nearest ASCII character, for a terminal whose character set has no
// box lines, accents or Greek letters (é is e, ░ is #, ┌ is +).
char cp437_ascii(std::uint8_t byte);

// The box-drawing characters (bytes 0xB3 to 0xDA) as the lines that leave the
// middle of the cell, single or double; 0 for every other byte.
enum LineArm : unsigned {
  ArmUp = 1,
  ArmDown = 2,
  ArmLeft = 4,
  ArmRight = 8,
  DoubleVertical = 16,    // the up and down arms are double lines
  DoubleHorizontal = 32,  // the left and right arms are double lines
};
unsigned cp437_line_arms(std::uint8_t byte);

// The VT100 alternate-character-set letter (terminfo acsc) of the single-line
// box character with the same arms: q ─, x │, l ┌, k ┐, m └, j ┘, t ├, u ┤,
// w ┬, v ┴, n ┼. Double lines get their single form; 0 for other bytes.
char cp437_acs_letter(std::uint8_t byte);
