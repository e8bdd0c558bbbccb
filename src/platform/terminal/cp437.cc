/*
 * Translates code page 437 bytes to Unicode, UTF-8, ASCII and line-drawing letters, and UTF-8 text
 * back to bytes, mostly through constant tables indexed by the byte. One Unicode table serves both
 * directions: forward by index, backward by a linear search, so a changed entry of the upper half
 * changes both. Box characters have a table of their own that holds their arms, and the VT100
 * letter is worked out from those arms. The tables are positional: an entry added or dropped
 * shifts the meaning of all that follow.
 */
#include "platform/terminal/cp437.h"

// Code page 437 as the PC's character generator draws it, control codes
// included (byte 0 is shown as a blank).
// clang-format off
static const char32_t Cp437Unicode[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
// clang-format on

char32_t cp437_unicode(std::uint8_t byte) { return Cp437Unicode[byte]; }

// The size of c picks one, two or three bytes; each trailing byte carries six bits under the
// marker 0x80. For │, 0x2502, the result is E2 94 82. Above 0xFFFF the value c >> 12 would no
// longer fit the four free bits of the lead byte.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Control codes are turned into their pictures too, so a line feed (0x0A) comes out as ◙ and does
// not break the line; a zero byte becomes a space and does not end the text.
std::string cp437_to_utf8(std::string_view bytes) {
  std::string out;
  // The loop variable is unsigned because plain char may be signed, and a byte from 0x80 up would
  // then index before the table.
  for (unsigned char b : bytes) append_utf8(out, Cp437Unicode[b]);
  return out;
}

// The nearest ASCII of every byte.
static const char Cp437Ascii[257] =
    " oo******oo*****"   // 00 blank ☺☻♥♦♣♠•◘○◙♂♀♪♫☼
    "><|!PS-|^v><L-^v"   // 10 ►◄↕‼¶§▬↨↑↓→←∟↔▲▼
    " !\"#$%&'()*+,-./"  // 20  !"#$%&'()*+,-./
    "0123456789:;<=>?"   // 30 0123456789:;<=>?
    "@ABCDEFGHIJKLMNO"   // 40 @ABCDEFGHIJKLMNO
    "PQRSTUVWXYZ[\\]^_"  // 50 PQRSTUVWXYZ[\]^_
    "`abcdefghijklmno"   // 60 `abcdefghijklmno
    "pqrstuvwxyz{|}~^"   // 70 pqrstuvwxyz{|}~⌂
    "CueaaaaceeeiiiAA"   // 80 ÇüéâäàåçêëèïîìÄÅ
    "EaAooouuyOUcLYPf"   // 90 ÉæÆôöòûùÿÖÜ¢£¥₧ƒ
    "aiounNao?--%%!<>"   // A0 áíóúñÑªº¿⌐¬½¼¡«»
    "###|++++++|+++++"   // B0 ░▒▓│┤╡╢╖╕╣║╗╝╜╛┐
    "++++-++++++++=++"   // C0 └┴┬├─┼╞╟╚╔╩╦╠═╬╧
    "+++++++++++#####"   // D0 ╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀
    "aBGpSsutFOOd8fen"   // E0 αßΓπΣσµτΦΘΩδ∞φε∩
    "=+><()/~o..vn2# ";  // F0 ≡±≥≤⌠⌡÷≈°∙·√ⁿ²■ and no-break space

// The array has 257 places because the string literal brings its own terminating zero; a byte
// reaches at most index 255, the last real character.
char cp437_ascii(std::uint8_t byte) { return Cp437Ascii[byte]; }

constexpr std::uint8_t FirstLine = 0xB3;
constexpr std::uint8_t LastLine = 0xDA;

// The order must follow the byte values from FirstLine to LastLine without a gap, since the index
// is the distance from FirstLine: ═ is 0xCD, so its entry is number 26.
static const unsigned char LineArms[LastLine - FirstLine + 1] = {
    ArmUp | ArmDown,                                                           // B3 │
    ArmUp | ArmDown | ArmLeft,                                                 // B4 ┤
    ArmUp | ArmDown | ArmLeft | DoubleHorizontal,                              // B5 ╡
    ArmUp | ArmDown | ArmLeft | DoubleVertical,                                // B6 ╢
    ArmDown | ArmLeft | DoubleVertical,                                        // B7 ╖
    ArmDown | ArmLeft | DoubleHorizontal,                                      // B8 ╕
    ArmUp | ArmDown | ArmLeft | DoubleVertical | DoubleHorizontal,             // B9 ╣
    ArmUp | ArmDown | DoubleVertical,                                          // BA ║
    ArmDown | ArmLeft | DoubleVertical | DoubleHorizontal,                     // BB ╗
    ArmUp | ArmLeft | DoubleVertical | DoubleHorizontal,                       // BC ╝
    ArmUp | ArmLeft | DoubleVertical,                                          // BD ╜
    ArmUp | ArmLeft | DoubleHorizontal,                                        // BE ╛
    ArmDown | ArmLeft,                                                         // BF ┐
    ArmUp | ArmRight,                                                          // C0 └
    ArmUp | ArmLeft | ArmRight,                                                // C1 ┴
    ArmDown | ArmLeft | ArmRight,                                              // C2 ┬
    ArmUp | ArmDown | ArmRight,                                                // C3 ├
    ArmLeft | ArmRight,                                                        // C4 ─
    ArmUp | ArmDown | ArmLeft | ArmRight,                                      // C5 ┼
    ArmUp | ArmDown | ArmRight | DoubleHorizontal,                             // C6 ╞
    ArmUp | ArmDown | ArmRight | DoubleVertical,                               // C7 ╟
    ArmUp | ArmRight | DoubleVertical | DoubleHorizontal,                      // C8 ╚
    ArmDown | ArmRight | DoubleVertical | DoubleHorizontal,                    // C9 ╔
    ArmUp | ArmLeft | ArmRight | DoubleVertical | DoubleHorizontal,            // CA ╩
    ArmDown | ArmLeft | ArmRight | DoubleVertical | DoubleHorizontal,          // CB ╦
    ArmUp | ArmDown | ArmRight | DoubleVertical | DoubleHorizontal,            // CC ╠
    ArmLeft | ArmRight | DoubleHorizontal,                                     // CD ═
    ArmUp | ArmDown | ArmLeft | ArmRight | DoubleVertical | DoubleHorizontal,  // CE ╬
    ArmUp | ArmLeft | ArmRight | DoubleHorizontal,                             // CF ╧
    ArmUp | ArmLeft | ArmRight | DoubleVertical,                               // D0 ╨
    ArmDown | ArmLeft | ArmRight | DoubleHorizontal,                           // D1 ╤
    ArmDown | ArmLeft | ArmRight | DoubleVertical,                             // D2 ╥
    ArmUp | ArmRight | DoubleVertical,                                         // D3 ╙
    ArmUp | ArmRight | DoubleHorizontal,                                       // D4 ╘
    ArmDown | ArmRight | DoubleHorizontal,                                     // D5 ╒
    ArmDown | ArmRight | DoubleVertical,                                       // D6 ╓
    ArmUp | ArmDown | ArmLeft | ArmRight | DoubleVertical,                     // D7 ╫
    ArmUp | ArmDown | ArmLeft | ArmRight | DoubleHorizontal,                   // D8 ╪
    ArmUp | ArmLeft,                                                           // D9 ┘
    ArmDown | ArmRight,                                                        // DA ┌
};

// The range test comes before the table is read, so bytes outside it give 0 and do not index past
// either end.
unsigned cp437_line_arms(std::uint8_t byte) {
  return byte >= FirstLine && byte <= LastLine ? LineArms[byte - FirstLine] : 0;
}

char cp437_acs_letter(std::uint8_t byte) {
  // Indexed by the up, down, left and right arms.
  static const char AcsOfArms[16] = {0, 0,   0,   'x', 0,   'j', 'k', 'u',
                                     0, 'm', 'l', 't', 'q', 'v', 'w', 'n'};
  // Masking with 15 drops the two double-line bits: ═ has 4 + 8 + 32 = 44, and 44 & 15 = 12 gives
  // 'q', the same as ─. A byte without arms lands on entry 0, which is 0. The other zero entries
  // stand for a single arm, which no character in LineArms has.
  return AcsOfArms[cp437_line_arms(byte) & 15];
}

// The byte of the upper half that shows c, or '?'.
static char cp437_byte(char32_t c) {
  // ASCII is answered without a search. 0x7F is left out, so a DEL falls through to '?'.
  if (c >= 0x20 && c < 0x7F) return static_cast<char>(c);
  // The search starts at 0x80, so the pictures of the control codes, such as ☺, are not found and
  // become '?'. The match is exact: é (0xE9) gives byte 0x82, while an e followed by a separate
  // combining accent gives "e?".
  for (int b = 0x80; b <= 0xFF; ++b)
    if (Cp437Unicode[b] == c) return static_cast<char>(b);
  return '?';
}

// Each pass of the loop adds exactly one byte to out and moves i forward by at least one, so
// broken input cannot stall it, and the result is never longer than the text.
std::string utf8_to_cp437(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    // The high bits of the lead byte tell how many bytes the character takes; 0 marks a byte that
    // cannot lead, such as a stray continuation byte.
    std::size_t length = lead < 0x80             ? 1
                         : (lead & 0xE0) == 0xC0 ? 2
                         : (lead & 0xF0) == 0xE0 ? 3
                         : (lead & 0xF8) == 0xF0 ? 4
                                                 : 0;
    // Keeps the payload bits of the lead byte. With length 0 the value is meaningless, but it is
    // not used, because whole is then false.
    char32_t c = length == 1   ? lead
                 : length == 2 ? lead & 0x1F
                 : length == 3 ? lead & 0x0F
                               : lead & 0x07;
    // The length is checked against the end of the text first, so the loop below cannot read past
    // a character that is cut off there.
    bool whole = length > 0 && i + length <= text.size();
    for (std::size_t k = 1; whole && k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) whole = false;
      // Each continuation byte adds six bits: for é, C3 A9, c starts at 3 and becomes 3 * 64 +
      // 0x29 = 0xE9.
      c = (c << 6) | (next & 0x3F);
    }
    // A byte that starts no whole character stands for itself alone.
    if (!whole) {
      out += '?';
      // Only the lead is skipped, so the following byte gets its own chance: C3 41 gives "?A" and
      // the A is not lost.
      ++i;
      continue;
    }
    // An overlong form is not that character.
    static const char32_t Least[5] = {0, 0, 0x80, 0x800, 0x10000};
    // Least holds the smallest value that needs each length. C0 AF decodes to 0x2F, below 0x80, so
    // it gives '?' and not a slash. A valid four-byte character also ends as a single '?', as the
    // table has nothing above 0xFFFF.
    out += c < Least[length] ? '?' : cp437_byte(c);
    i += length;
  }
  return out;
}
