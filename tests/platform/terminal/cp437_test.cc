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

// A Linux file name in the screen's characters: one byte a character, the
// code page's own where it has one, '?' where it has none or the bytes are
// not UTF-8.
TEST(Cp437, Utf8NamesBecomeOneByteACharacter) {
  struct Case {
    const char* utf8;
    std::string cp437;
  } cases[] = {
      {"prog.hex", "prog.hex"},
      {"caf\xC3\xA9.hex", "caf\x82.hex"},                                    // é
      {"\xC3\x84\xC3\x96\xC3\x9C\xC3\x9F\xC2\xA3", "\x8E\x99\x9A\xE1\x9C"},  // ÄÖÜß£
      {"\xE2\x82\xA7 \xCE\xB1", "\x9E \xE0"},  // ₧ α, three and two bytes
      {"\xE6\x97\xA5.hex", "?.hex"},           // a character it lacks
      {"\xF0\x9F\x98\x80x", "?x"},             // four bytes
      {"caf\xE9.hex", "caf?.hex"},             // Latin-1, not UTF-8
      {"ab\xC3", "ab?"},                       // cut short
      {"\xC1\xA9", "?"},                       // overlong
      {"a\x01"
       "b\x7F",
       "a?b?"},  // control characters
  };
  for (const Case& c : cases) EXPECT_EQ(utf8_to_cp437(c.utf8), c.cp437) << c.utf8;
  // Every character of the upper half comes back as its own byte.
  for (int b = 0x80; b <= 0xFF; ++b) {
    std::string utf8;
    append_utf8(utf8, cp437_unicode(static_cast<std::uint8_t>(b)));
    EXPECT_EQ(utf8_to_cp437(utf8), std::string(1, static_cast<char>(b))) << b;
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
