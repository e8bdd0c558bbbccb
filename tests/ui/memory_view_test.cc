#include "ui/memory_view.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "model/device_image.h"
#include "platform/window/window_test_hooks.h"
#include "support/program_support.h"
#include "support/screen_support.h"

namespace {

class MemoryViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_program_image();
    start_screen();
  }
};

std::string hex3(unsigned v) {
  char text[8];
  std::snprintf(text, sizeof text, "%03x", v);
  return text;
}

std::string frame_run(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "─";
  return s;
}

TEST_F(MemoryViewTest, FreshImageShowsLabelsHeaderAndErasedWords) {
  wn_make(WindowPlain, 0, 0, 80, 49, 0x17, 0x17);  // the blue work area
  WindowHandle w = show_memory_view("TEST.HEX", 0);
  EXPECT_EQ(w, MemoryView);
  ASSERT_TRUE(wn_valid(MemoryView));

  std::string header = "      ";
  for (int k = 0; k < 16; ++k) {
    char field[8];
    std::snprintf(field, sizeof field, "%2x  ", k);
    header += field;
  }
  EXPECT_EQ(screen_text(6, 4, 70), header);
  for (int i = 0; i < 32; ++i) {
    int row = 7 + i;
    EXPECT_EQ(screen_text(row, 4, 6), hex3(16 * i) + "   ") << "line " << i;
    for (int k = 0; k < 16; ++k) {
      EXPECT_EQ(screen_text(row, 10 + 4 * k, 4), "fff ") << "line " << i << " word " << k;
    }
  }
  EXPECT_EQ(screen_text(39, 4, 70), std::string(70, ' '));
  // The frame spans rows 5-40 and columns 3-74, the shadow reaches 41 and 76.
  // The lower frame carries the image's checksum: 511 erased words and the
  // default configuration word 0x00A.
  EXPECT_EQ(screen_text(40, 3, 72), "└" + frame_run(51) + " Checksum EE0B " + frame_run(4) + "┘");
  EXPECT_EQ(screen_text(20, 3, 1), "│");
  EXPECT_EQ(screen_text(20, 74, 1), "│");
  for (int r = 5; r <= 40; ++r) {
    for (int c = 3; c <= 74; ++c) ASSERT_EQ(attr_at(r, c), MemoryViewAttr) << r << "," << c;
  }
  EXPECT_EQ(attr_at(41, 76), 0x07);
  EXPECT_EQ(attr_at(41, 5), 0x07);
  EXPECT_EQ(attr_at(41, 77), 0x17);
  EXPECT_EQ(attr_at(42, 76), 0x17);
}

TEST_F(MemoryViewTest, WordsAreZeroFilledInTheirCells) {
  struct Case {
    int entry;
    std::uint16_t value;
    const char* shown;
  };
  const Case cases[] = {
      {0, 0x000, "000"},
      {1, 0x00A, "00a"},
      {2, 0x0B0, "0b0"},
      {3, 0xC00, "c00"},
      {15, 0x123, "123"},
      {16, 0xABC, "abc"},
      {511, 0x001, "001"},
      // Words beyond twelve bits, which no chip can hold, are marked in
      // their cell; the page layout holds.
      {100, 0xFF12, "***"},
      {101, 0x0FFF, "fff"},
  };
  for (const Case& c : cases) CodeBuffer[c.entry] = c.value;
  show_memory_view("X", 0);
  for (const Case& c : cases) {
    int row = 7 + c.entry / 16;
    int col = 10 + 4 * (c.entry % 16);
    EXPECT_EQ(screen_text(row, col, 4), std::string(c.shown) + " ") << "entry " << c.entry;
  }
  EXPECT_EQ(screen_text(13, 4, 6), "060   ");
}

// The checksum on the lower frame follows every change of the image:
// a word typed in, the configuration word, the device.
TEST_F(MemoryViewTest, TheChecksumFollowsTheImage) {
  show_memory_view("X", 0);
  EXPECT_EQ(screen_text(40, 56, 13), "Checksum EE0B");
  CodeBuffer[0] = 0x025;  // 0xEE0B - 0xFFF + 0x025
  show_memory_view("X", 0);
  EXPECT_EQ(screen_text(40, 56, 13), "Checksum DE31");
  ConfigWord = 0x01F;
  show_image_checksum();
  EXPECT_EQ(screen_text(40, 56, 13), "Checksum DE46");
}

TEST_F(MemoryViewTest, PageOneShowsEntries512On) {
  for (int i = 0; i < CodeBufferSize; ++i) CodeBuffer[i] = static_cast<std::uint16_t>(i & 0xFFF);
  show_memory_view("P1", 1);
  for (int i = 0; i < 32; ++i) {
    int first = 512 + 16 * i;
    EXPECT_EQ(screen_text(7 + i, 4, 6), hex3(first) + "   ") << "line " << i;
    for (int k = 0; k < 16; ++k) {
      ASSERT_EQ(screen_text(7 + i, 10 + 4 * k, 3), hex3(first + k))
          << "line " << i << " word " << k;
    }
  }
  // Drawing page 0 again over it replaces every line.
  show_memory_view("P0", 0);
  EXPECT_EQ(screen_text(7, 4, 10), "000   000 ");
  EXPECT_EQ(screen_text(38, 4, 6), "1f0   ");
  EXPECT_EQ(screen_text(38, 70, 3), "1ff");
}

// The top frame line with every "─" except the title's own text.
std::string top_line_without(const std::string& title) {
  std::string line = screen_text(5, 3, 72);
  std::size_t at = line.find(title);
  if (at != std::string::npos)
    line.replace(at, title.size(), frame_run(static_cast<int>(title.size())));
  return line;
}

TEST_F(MemoryViewTest, NewTitleReplacesTheOldOneWhole) {
  show_memory_view("LONG_FILE_NAME.HEX", 0);
  EXPECT_NE(screen_text(5, 3, 72).find("LONG_FILE_NAME.HEX"), std::string::npos)
      << screen_dump(5, 1);
  show_memory_view(" EDIT page 1 ", 1);
  std::string line = screen_text(5, 3, 72);
  EXPECT_NE(line.find(" EDIT page 1 "), std::string::npos) << line;
  EXPECT_EQ(top_line_without(" EDIT page 1 "), "┌" + frame_run(70) + "┐") << line;
  for (int c = 3; c <= 74; ++c) EXPECT_EQ(attr_at(5, c), MemoryViewAttr) << c;
}

TEST_F(MemoryViewTest, TitleIsKeptToNineteenCharacters) {
  char title[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  show_memory_view(title, 0);
  // The view keeps its own copy: the caller's buffer may change afterwards.
  title[0] = 'Z';
  std::string line = screen_text(5, 3, 72);
  EXPECT_NE(line.find("ABCDEFGHIJKLMNOPQRS"), std::string::npos) << line;
  EXPECT_EQ(line.find("ABCDEFGHIJKLMNOPQRST"), std::string::npos) << line;
}

TEST_F(MemoryViewTest, ExistingViewIsReused) {
  WindowHandle first = show_memory_view("A.HEX", 0);
  CodeBuffer[0] = 0x123;
  WindowHandle second = show_memory_view("B.HEX", 0);
  EXPECT_EQ(first, second);
  EXPECT_EQ(screen_text(7, 10, 3), "123");
}

}  // namespace
