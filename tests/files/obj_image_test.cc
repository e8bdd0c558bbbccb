#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ui/status.h"
#include "files/obj_image.h"
#include "files/stream.h"
#include "model/device_image.h"
#include "platform/terminal/terminal_test_hooks.h"
#include "platform/window/window.h"
#include "support/program_support.h"
#include "support/screen_support.h"

namespace {

class ObjImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_device_image();
    start_screen();
    open_status_line();
  }
  void TearDown() override { StatusLine = NoWindow; }

  static int load(const std::string& bytes) {
    MemoryInStream in(bytes);
    return read_obj_image(in);
  }
  static std::string save(int last) {
    MemoryOutStream out;
    write_obj_image(out, last);
    return out.data;
  }
  static void expect_refused(const std::string& bytes) {
    term_push_keys({0x1C0D});
    EXPECT_EQ(load(bytes), -1);
    EXPECT_EQ(term_keys_left(), 0u);
  }
  static void expect_erased_from(int first) {
    for (int i = first; i < CodeBufferSize; ++i) ASSERT_EQ(CodeBuffer[i], ErasedWord) << i;
  }
};

TEST_F(ObjImageTest, Layout) {
  CodeBuffer[0] = 0x025;
  CodeBuffer[1] = 0xA00;
  EXPECT_EQ(save(1), std::string("\x25\x00\x00\x0A", 4));
}

// Line-end bytes are data like any other: no CR is added, none is dropped.
TEST_F(ObjImageTest, LineEndBytesRoundTrip) {
  const std::vector<std::uint16_t> words = {0x00A, 0x00D, 0xD0A, 0xA0D, 0x01A, 0x000, 0xFFF, 0x123};
  for (std::size_t i = 0; i < words.size(); ++i) CodeBuffer[i] = words[i];
  std::string bytes = save(static_cast<int>(words.size()) - 1);
  ASSERT_EQ(bytes.size(), 2 * words.size());
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x0A\x00\x0D\x00\x0A\x0D\x0D\x0A", 8));
  for (auto& w : CodeBuffer) w = 0;
  ASSERT_EQ(load(bytes), 0);
  for (std::size_t i = 0; i < words.size(); ++i) EXPECT_EQ(CodeBuffer[i], words[i]) << i;
  expect_erased_from(static_cast<int>(words.size()));
}

// Only CodeBuffer changes: no configuration word, no user ID, no status redraw.
TEST_F(ObjImageTest, EmptyFileLoadsAnErasedImage) {
  for (auto& w : CodeBuffer) w = 0x123;
  ConfigWord = 0x015;
  UserCode[2] = 0x3;
  ASSERT_EQ(load(""), 0);
  expect_erased_from(0);
  EXPECT_EQ(ConfigWord, 0x015);
  EXPECT_EQ(UserCode[2], 0x3);
  EXPECT_EQ(screen_line(49), "");
}

TEST_F(ObjImageTest, OddLengthIsRefusedAfterTheWholeWords) {
  expect_refused(std::string("\x25\x00\x00\x0A\x07", 5));
  EXPECT_EQ(CodeBuffer[0], 0x025);
  EXPECT_EQ(CodeBuffer[1], 0xA00);
  expect_erased_from(2);
}

TEST_F(ObjImageTest, HighByteAbove0FIsRefusedAtOnce) {
  for (int high : {0x10, 0x80, 0xF0, 0xFF}) {
    reset_device_image();
    expect_refused(std::string("\x25") + static_cast<char>(high) + std::string("\x00\x0A", 2));
    expect_erased_from(0);
  }
}

TEST_F(ObjImageTest, ReadsAtMost2048Words) {
  std::string bytes;
  for (int i = 0; i < CodeBufferSize; ++i) {
    bytes += static_cast<char>(i & 0xFF);
    bytes += static_cast<char>((i >> 8) & 0x0F);
  }
  bytes += std::string("\xFF\xFF\xFF\xFF", 4);  // would be refused if read
  ASSERT_EQ(bytes.size(), 4100u);
  ASSERT_EQ(load(bytes), 0);
  for (int i = 0; i < CodeBufferSize; ++i) ASSERT_EQ(CodeBuffer[i], i & 0x0FFF) << i;
}

// A word above 0x0FFF, as a HEX file may bring, is saved as the 12 bits a
// device would take from it, so the file always reads back.
TEST_F(ObjImageTest, WordAbove12BitsIsSavedAsItsLow12Bits) {
  const std::uint16_t words[] = {0x3FFF, 0xF123, 0xFF25, 0x19FF, 0x0FFF};
  for (int i = 0; i < 5; ++i) CodeBuffer[i] = words[i];
  std::string bytes = save(4);
  EXPECT_EQ(bytes, std::string("\xFF\x0F\x23\x01\x25\x0F\xFF\x09\xFF\x0F", 10));
  ASSERT_EQ(load(bytes), 0);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(CodeBuffer[i], words[i] & 0x0FFF) << i;
}

TEST_F(ObjImageTest, InvalidFileBox) {
  EXPECT_THROW(load(std::string("\x25\x10", 2)), KeysExhausted);
  EXPECT_EQ(screen_text(10, 10, 19), "┌─────────────────┐");
  EXPECT_EQ(screen_text(11, 10, 19), "│Invalid .OBJ file│");
  EXPECT_EQ(attr_at(11, 11), 0x47);
}

}  // namespace
