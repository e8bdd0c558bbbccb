#include "platform/terminal/cp437.h"

#include <gtest/gtest.h>

namespace {

TEST(Cp437, NearestAsciiKeepsTextReadable) {
  struct Case {
    std::uint8_t byte;
    char ascii;
  };
  const Case cases[] = {
      {'A', 'A'},  {'~', '~'},  {' ', ' '},  {0x00, ' '}, {0xFF, ' '}, {0x82, 'e'},
      {0x8E, 'A'}, {0x9C, 'L'}, {0xE1, 'B'}, {0xE6, 'u'}, {0xF1, '+'}, {0xF8, 'o'},
      {0xB0, '#'}, {0xDB, '#'}, {0x18, '^'}, {0x1A, '>'}, {0xC4, '-'}, {0xB3, '|'},
      {0xCD, '='}, {0xBA, '|'}, {0xDA, '+'}, {0xC5, '+'},
  };
  for (const Case& c : cases) EXPECT_EQ(cp437_ascii(c.byte), c.ascii) << "byte " << int(c.byte);
  for (int b = 0; b < 256; b++) {
    char a = cp437_ascii(static_cast<std::uint8_t>(b));
    EXPECT_TRUE(a >= 0x20 && a < 0x7F) << "byte " << b << " has no printable ASCII";
    if (b >= 0x20 && b < 0x7F) {
      EXPECT_EQ(a, static_cast<char>(b));
    }
  }
}

TEST(Cp437, BoxLinesMapToTheAlternateCharacterSet) {
  struct Case {
    std::uint8_t byte;
    char acs;
  };
  // The single frames of every window, the double ones and a mixed one.
  const Case cases[] = {
      {0xDA, 'l'}, {0xBF, 'k'}, {0xC0, 'm'}, {0xD9, 'j'}, {0xC4, 'q'}, {0xB3, 'x'},
      {0xC3, 't'}, {0xB4, 'u'}, {0xC2, 'w'}, {0xC1, 'v'}, {0xC5, 'n'}, {0xC9, 'l'},
      {0xBB, 'k'}, {0xC8, 'm'}, {0xBC, 'j'}, {0xCD, 'q'}, {0xBA, 'x'}, {0xCE, 'n'},
      {0xD5, 'l'}, {0xB6, 'u'}, {0xB2, 0},   {0xDB, 0},   {'q', 0},    {0xB0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(cp437_acs_letter(c.byte), c.acs) << "byte " << int(c.byte);
  // Every byte that the Unicode table shows as a box line has arms.
  for (int b = 0; b < 256; b++) {
    char32_t u = cp437_unicode(static_cast<std::uint8_t>(b));
    bool line = u >= 0x2500 && u <= 0x257F;
    EXPECT_EQ(cp437_line_arms(static_cast<std::uint8_t>(b)) != 0, line) << "byte " << b;
    EXPECT_EQ(cp437_acs_letter(static_cast<std::uint8_t>(b)) != 0, line) << "byte " << b;
  }
  EXPECT_EQ(cp437_line_arms(0xD1), ArmDown | ArmLeft | ArmRight | DoubleHorizontal);  // ╤
}

}  // namespace
