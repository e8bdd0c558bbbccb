#include "files/hex_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

TEST(HexText, ByteAt) {
  struct Case {
    const char* text;
    int value;
  };
  const Case cases[] = {
      {"00", 0x00},
      {"FF", 0xFF},
      {"a5", 0xA5},
      {"Cd", 0xCD},
      {"7f", 0x7F},
      // A non-hex character counts as -1, modulo 256.
      {"G0", 0xF0},
      {"0G", 0xFF},
      {"GG", 0xEF},
      {":1", 0xF1},
      {" A", 0xFA},
  };
  for (const Case& c : cases) EXPECT_EQ(hex_byte_at(c.text), c.value) << c.text;
}

// The line is copied into a heap block of exactly its length, so that any
// read past its end is caught by AddressSanitizer.
int sum_of_exact_line(const std::string& line) {
  std::unique_ptr<char[]> block(new char[line.size() ? line.size() : 1]);
  std::memcpy(block.get(), line.data(), line.size());
  return hex_line_sum(block.get(), line.size());
}

TEST(HexText, LineSumStaysInsideTheLine) {
  struct Case {
    std::string line;
    int sum;
  };
  const Case cases[] = {
      {":00000001FF", 0x00},
      {":060000002500000A070CB8", 0x00},
      {":021FFE00EA0FE8", 0x00},
      {":021ffe00ea0fe8", 0x00},
      {":0100000025", 0x26},
      {"X0100000025", 0x26},  // the first character is never looked at
      {"", 0},
      {":", 0},
      {":0", 0},  // a lone digit is no byte
      {":011", 0x01},
      {":FFFF", 0xFE},
  };
  for (const Case& c : cases) EXPECT_EQ(sum_of_exact_line(c.line), c.sum) << c.line;
}

}  // namespace
