#include "platform/terminal/key_parser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<KeyCode> parse(const std::string& bytes, bool then_timeout = false) {
  KeyParser parser;
  for (char b : bytes) key_parser_feed(&parser, static_cast<std::uint8_t>(b));
  if (then_timeout) key_parser_timeout(&parser);
  std::vector<KeyCode> keys;
  KeyCode key = 0;
  while (key_parser_take(&parser, &key)) keys.push_back(key);
  return keys;
}

std::string printable(const std::string& bytes) {
  std::string out;
  for (char b : bytes) {
    auto u = static_cast<unsigned char>(b);
    if (u >= 0x21 && u < 0x7F) {
      out += b;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02X>", u);
      out += hex;
    }
  }
  return out;
}

std::string codes(const std::vector<KeyCode>& keys) {
  std::string out;
  for (KeyCode k : keys) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X ", k);
    out += hex;
  }
  return out;
}

struct Case {
  std::string bytes;
  std::vector<KeyCode> keys;
};

TEST(KeyParser, DecodesWhatTerminalsSend) {
  const Case cases[] = {
      {"a", {0x1E61}},
      {"A", {0x1E41}},
      {"1", {0x0231}},
      {" ", {0x3920}},
      {"~", {0x297E}},
      {"/", {0x352F}},
      {"\r", {KeyEnter}},
      {"\n", {KeyEnter}},
      {"\t", {KeyTab}},
      {"\x7f", {KeyBackspace}},
      {"\x08", {KeyBackspace}},
      {"\x03", {KeyCtrlC}},
      {"\x15", {KeyCtrlU}},
      {"\x18", {KeyCtrlX}},
      {"\x01", {0x1E01}},
      {"\x1a", {0x2C1A}},
      {"\x1c", {0x2B1C}},
      {"\x1b[A", {KeyUp}},
      {"\x1b[B", {KeyDown}},
      {"\x1b[C", {KeyRight}},
      {"\x1b[D", {KeyLeft}},
      {"\x1bOA", {KeyUp}},
      {"\x1bOD", {KeyLeft}},
      {"\x1b[1;5A", {KeyUp}},
      {"\x1b[H", {KeyHome}},
      {"\x1b[F", {KeyEnd}},
      {"\x1bOH", {KeyHome}},
      {"\x1bOF", {KeyEnd}},
      {"\x1b[1~", {KeyHome}},
      {"\x1b[4~", {KeyEnd}},
      {"\x1b[2~", {KeyInsert}},
      {"\x1b[3~", {KeyDelete}},
      {"\x1b[5~", {KeyPageUp}},
      {"\x1b[6~", {KeyPageDown}},
      {"\x1bOP", {KeyF1}},
      {"\x1bOS", {0x3E00}},
      {"\x1b[1;2P", {KeyF1}},
      {"\x1b[11~", {KeyF1}},
      {"\x1b[15~", {0x3F00}},
      {"\x1b[17~", {0x4000}},
      {"\x1b[21~", {0x4400}},
      {"\x1b[23~", {KeyF11}},
      {"\x1b[24~", {KeyF12}},
      {"\x1b[[A", {KeyF1}},
      {"\x1b[[E", {0x3F00}},
      {"\x1bOM", {KeyEnter}},
      // Several keys in one read.
      {"ab\r", {0x1E61, 0x3062, KeyEnter}},
      {"\x1b[A\x1b[Bx", {KeyUp, KeyDown, 0x2D78}},
      // Unknown sequences vanish whole, and what follows is still read.
      {"\x1b[99~x", {0x2D78}},
      {"\x1b[200~", {}},
      {"\x1b[?1;2c", {}},
      {"\x1b[<0;10;5M", {}},
      {"\x1b[1;2;3;4;5;6;7;8;9;10;11;12A", {}},
      {"\x1b[Z", {}},
      {"\x1b[ @", {}},
      // Esc before another key, typed faster than the timeout.
      {"\x1bx", {KeyEsc, 0x2D78}},
      {"\x1b\r", {KeyEsc, KeyEnter}},
      {"\x1b\x1b[A", {KeyEsc, KeyUp}},
      // A sequence broken off by a control code: the code is still a key.
      {"\x1b[1\r", {KeyEnter}},
      {"\x1b[1\x1b[B", {KeyDown}},
      // Non-ASCII bytes are no keys.
      {"\xc3\xa9"
       "a",
       {0x1E61}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(codes(parse(c.bytes)), codes(c.keys)) << "bytes: " << printable(c.bytes);
  }
}

TEST(KeyParser, LoneEscIsDecidedByTheTimeout) {
  KeyParser parser;
  key_parser_feed(&parser, 0x1B);
  KeyCode key = 0;
  EXPECT_TRUE(key_parser_pending(&parser));
  EXPECT_FALSE(key_parser_take(&parser, &key)) << "Esc must wait for the timeout";
  key_parser_timeout(&parser);
  EXPECT_FALSE(key_parser_pending(&parser));
  ASSERT_TRUE(key_parser_take(&parser, &key));
  EXPECT_EQ(key, KeyEsc);
  EXPECT_FALSE(key_parser_take(&parser, &key));
}

TEST(KeyParser, TimeoutInsideASequenceDropsItAndParsingGoesOn) {
  const Case cases[] = {
      {"\x1b[", {}},
      {"\x1b[1;5", {}},
      {"\x1bO", {}},
      {"\x1b[[", {}},
  };
  for (const Case& c : cases) {
    KeyParser parser;
    for (char b : c.bytes) key_parser_feed(&parser, static_cast<std::uint8_t>(b));
    EXPECT_TRUE(key_parser_pending(&parser)) << printable(c.bytes);
    key_parser_timeout(&parser);
    EXPECT_FALSE(key_parser_pending(&parser)) << printable(c.bytes);
    key_parser_feed(&parser, 'A');
    KeyCode key = 0;
    ASSERT_TRUE(key_parser_take(&parser, &key)) << printable(c.bytes);
    EXPECT_EQ(key, 0x1E41) << printable(c.bytes);
    EXPECT_FALSE(key_parser_take(&parser, &key)) << printable(c.bytes);
  }
}

TEST(KeyParser, EscThenSequenceAfterTimeout) {
  EXPECT_EQ(codes(parse("\x1b", true)), codes({KeyEsc}));
  KeyParser parser;
  key_parser_feed(&parser, 0x1B);
  key_parser_timeout(&parser);
  for (char b : std::string("\x1b[6~")) key_parser_feed(&parser, static_cast<std::uint8_t>(b));
  std::vector<KeyCode> keys;
  KeyCode key = 0;
  while (key_parser_take(&parser, &key)) keys.push_back(key);
  EXPECT_EQ(codes(keys), codes({KeyEsc, KeyPageDown}));
  EXPECT_FALSE(key_parser_pending(&parser));
}

TEST(KeyParser, FullQueueDropsNewKeysKeepsOld) {
  KeyParser parser;
  for (int i = 0; i < KeyQueueSize + 10; i++) key_parser_feed(&parser, 'a');
  key_parser_feed(&parser, 'b');
  int n = 0;
  KeyCode key = 0;
  while (key_parser_take(&parser, &key)) {
    EXPECT_EQ(key, 0x1E61);
    n++;
  }
  EXPECT_EQ(n, KeyQueueSize);
}

TEST(Keys, CharAndCtrlCodes) {
  EXPECT_EQ(key_for_char('z'), 0x2C7A);
  EXPECT_EQ(key_for_char('"'), 0x2822);
  EXPECT_EQ(key_for_char('\x1f'), 0);
  EXPECT_EQ(key_for_char('\x7f'), 0);
  EXPECT_EQ(key_for_ctrl('c'), KeyCtrlC);
  EXPECT_EQ(key_for_ctrl('U'), KeyCtrlU);
  EXPECT_EQ(key_for_ctrl('x'), KeyCtrlX);
  EXPECT_EQ(key_for_ctrl('1'), 0);
  EXPECT_EQ(key_for_ctrl('['), 0);
}

}  // namespace
