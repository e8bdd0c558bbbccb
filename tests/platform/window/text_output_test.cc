#include <gtest/gtest.h>

#include <string>

#include "platform/terminal/terminal_test_hooks.h"
#include "platform/window/window.h"
#include "support/screen_support.h"

namespace {

// A framed window whose inner area starts at screen (11, 11).
class TextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    start_screen();
    w = wn_make(WindowFramed, 10, 10, 8, 3, 0x30, 0x30);
    ASSERT_NE(w, NoWindow);
  }
  std::string row(int r) { return screen_text(11 + r, 11, 8); }
  std::string rows() { return row(0) + "|" + row(1) + "|" + row(2); }

  WindowHandle w = NoWindow;
};

TEST_F(TextTest, ControlCharacters) {
  struct Case {
    const char* text;
    const char* rows;
  };
  const Case cases[] = {
      {"abc", "abc     |        |        "},
      {"abc\ndef", "abc     |def     |        "},
      {"abcd\rXY", "XYcd    |        |        "},
      {"abc\b\bZ", "aZ      |        |        "},
      {"\b\bab", "ab      |        |        "},      // not past column 0
      {"a\nb\nc\nd", "b       |c       |d       "},  // scrolls at the bottom
      {"a\n\n\n\n", "        |        |        "},
      {"abcdefghij", "abcdefgh|        |        "},  // wrap off: dropped
      {"abcdefghij\rX", "Xbcdefgh|        |        "},
  };
  for (const Case& c : cases) {
    start_screen();
    w = wn_make(WindowFramed, 10, 10, 8, 3, 0x30, 0x30);
    wn_printf(w, "%s", c.text);
    EXPECT_EQ(rows(), c.rows) << "text \"" << c.text << "\"";
  }
}

TEST_F(TextTest, ScrolledRowIsBlankInTheWindowAttribute) {
  wn_printf(w, "1\n2\n3\n");
  EXPECT_EQ(rows(), "2       |3       |        ");
  for (int c = 11; c < 19; ++c) {
    EXPECT_EQ(attr_at(13, c), 0x30);
  }
  EXPECT_EQ(screen_text(10, 10, 10), "┌────────┐");
  EXPECT_EQ(screen_text(14, 10, 10), "└────────┘");
}

TEST_F(TextTest, BellRingsAndPrintsNothing) {
  wn_printf(w, "a\ab\a");
  EXPECT_EQ(term_bell_count(), 2);
  EXPECT_EQ(row(0), "ab      ");
}

TEST_F(TextTest, WrapContinuesOnTheNextLineOnlyWhenACharacterComes) {
  wn_wrap(w, 1);
  wn_printf(w, "abcdefghij");
  EXPECT_EQ(rows(), "abcdefgh|ij      |        ");

  // A line of exactly the width followed by "\n" leaves no empty row.
  start_screen();
  w = wn_make(WindowFramed, 10, 10, 8, 3, 0x30, 0x30);
  wn_wrap(w, 1);
  wn_printf(w, "12345678\nabcdefgh\nXY");
  EXPECT_EQ(rows(), "12345678|abcdefgh|XY      ");

  // At the bottom right the pending wrap scrolls only when text follows.
  wn_locate(w, 2, 0);
  wn_printf(w, "ABCDEFGH");
  EXPECT_EQ(rows(), "12345678|abcdefgh|ABCDEFGH");
  wn_printf(w, "I");
  EXPECT_EQ(rows(), "abcdefgh|ABCDEFGH|I       ");
}

TEST_F(TextTest, MemoryViewPageFillsEveryRowOnce) {
  start_screen();
  WindowHandle view = wn_make(WindowFramed, 5, 3, 70, 34, 0x30, 0x30);
  wn_wrap(view, 1);
  wn_locate(view, 0, 6);
  for (int k = 0; k < 16; ++k) {
    wn_printf(view, "%2x  ", k);
  }
  wn_printf(view, "\n");
  for (int i = 0; i < 32; ++i) {
    wn_printf(view, "%03x   ", 16 * i);
    for (int k = 0; k < 16; ++k) {
      wn_printf(view, "fff ");
    }
    wn_printf(view, "\n");
  }
  EXPECT_EQ(screen_text(6, 4, 12), "       0   1");
  EXPECT_EQ(screen_text(7, 4, 14), "000   fff fff ");
  EXPECT_EQ(screen_text(38, 4, 10), "1f0   fff ");
  EXPECT_EQ(screen_text(39, 4, 70), std::string(70, ' '));
}

TEST_F(TextTest, PutsWritesUnchangedCutAtTheEdgeAndKeepsTheCursor) {
  wn_printf(w, "ab");
  wn_puts(w, 1, 5, "xyz\n12");
  EXPECT_EQ(row(1), "     xyz");
  EXPECT_EQ(char_at(12, 19), 0xB3);  // the frame is untouched
  wn_puts(w, 2, 0, "\x10\xC4");
  EXPECT_EQ(char_at(13, 11), 0x10);
  EXPECT_EQ(char_at(13, 12), 0xC4);
  wn_puts(w, 7, 0, "out of the window");
  wn_printf(w, "c");
  EXPECT_EQ(row(0), "abc     ");
}

TEST_F(TextTest, LocateMovesTheTextCursor) {
  wn_locate(w, 1, 3);
  wn_printf(w, "Q");
  EXPECT_EQ(row(1), "   Q    ");
  wn_locate(w, 2, 7);
  wn_printf(w, "ZY");  // wrap off: Y dropped
  EXPECT_EQ(row(2), "       Z");
}

TEST_F(TextTest, LongFormattedTextIsCutAtItsBuffer) {
  start_screen();
  WindowHandle big = wn_make(WindowPlain, 0, 0, 80, 10, 0x07, 0x07);
  wn_wrap(big, 1);
  std::string long_text(400, 'x');
  wn_printf(big, "%s", long_text.c_str());
  // 255 characters fit the buffer: three full rows and 15 more.
  EXPECT_EQ(screen_text(3, 0, 16), std::string(15, 'x') + " ");
}

}  // namespace
