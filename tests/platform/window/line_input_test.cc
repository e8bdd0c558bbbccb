#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/cells.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/terminal_test_hooks.h"
#include "platform/window/window.h"
#include "support/screen_support.h"

namespace {

const char HexDigits[] = "0123456789ABCDEFabcdef";

std::vector<KeyCode> operator+(std::vector<KeyCode> a, const std::vector<KeyCode>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Line {
  std::string text;
  int length;
};

// Reads a line in a 22 x 2 window at inner (0, 17), as the user code entry
// does, with the prompt's underscores to be overwritten.
Line read_line(const std::vector<KeyCode>& script, int mode, int size = 20) {
  start_screen(script);
  WindowHandle w = wn_make(WindowFramed, 5, 12, 22, 2, 0x70, 0x70);
  wn_puts(w, 0, 0, "Enter User Code: ____");
  wn_locate(w, 0, 17);
  char buffer[64] = "garbage";
  int length = wn_gets(w, buffer, size, mode, mode == GetsAllowed ? HexDigits : nullptr);
  return Line{buffer, length};
}

TEST(LineInput, EditingKeys) {
  struct Case {
    const char* name;
    std::vector<KeyCode> script;
    const char* text;
  };
  const Case cases[] = {
      {"plain", keys("12ab\r"), "12ab"},
      {"esc ends too", keys("12ab\x1b"), "12ab"},
      {"backspace", keys("123\b45\r"), "1245"},
      {"backspace on empty", keys("\b\b1\r"), "1"},
      {"delete", keys("123") + std::vector<KeyCode>{KeyDelete} + keys("\r"), "12"},
      {"delete, enhanced block", keys("123") + std::vector<KeyCode>{0x53E0} + keys("\r"), "12"},
      {"ctrl-x", keys("123") + std::vector<KeyCode>{KeyCtrlX} + keys("9\r"), "9"},
      {"ctrl-u", keys("123") + std::vector<KeyCode>{KeyCtrlU} + keys("\r"), ""},
      {"ctrl-c", keys("123") + std::vector<KeyCode>{KeyCtrlC} + keys("4\r"), "4"},
      {"cursor keys ignored",
       keys("1") + std::vector<KeyCode>{KeyLeft, KeyHome, KeyF1, 0x4BE0} + keys("2\r"), "12"},
      {"empty", keys("\r"), ""},
  };
  for (const Case& c : cases) {
    Line line = read_line(c.script, GetsAllowed);
    EXPECT_EQ(line.text, c.text) << c.name;
    EXPECT_EQ(line.length, static_cast<int>(line.text.size())) << c.name;
    EXPECT_EQ(term_bell_count(), 0) << c.name;
    EXPECT_EQ(term_keys_left(), 0u) << c.name;
  }
}

TEST(LineInput, RefusedCharactersBeepAndAreNotStored) {
  Line line = read_line(keys("1g- 2\r"), GetsAllowed);
  EXPECT_EQ(line.text, "12");
  EXPECT_EQ(term_bell_count(), 3);

  line = read_line(keys("a b~\r") + std::vector<KeyCode>{0x0F09} + keys("\r"), GetsAny);
  EXPECT_EQ(line.text, "a b~");
  EXPECT_EQ(term_bell_count(), 0);
  EXPECT_EQ(term_keys_left(), 2u);  // Enter ended the line before the tab
}

TEST(LineInput, TabIsRefusedInEitherMode) {
  Line line = read_line(std::vector<KeyCode>{KeyTab} + keys("x\r"), GetsAny);
  EXPECT_EQ(line.text, "x");
  EXPECT_EQ(term_bell_count(), 1);
}

TEST(LineInput, CharactersBeyondTheBufferBeepAndAreNotStored) {
  Line line = read_line(keys("0123456789ABCDEFabcdef\r"), GetsAllowed, 20);
  EXPECT_EQ(line.text, "0123456789ABCDEFabc");
  EXPECT_EQ(line.length, 19);
  EXPECT_EQ(term_bell_count(), 3);

  line = read_line(keys("12\r"), GetsAny, 1);
  EXPECT_EQ(line.text, "");
  EXPECT_EQ(term_bell_count(), 2);
}

TEST(LineInput, EchoOverwritesTheUnderscoresAndStopsAtTheEdge) {
  start_screen(keys("12345") + std::vector<KeyCode>{KeyBackspace});
  WindowHandle w = wn_make(WindowFramed, 5, 12, 22, 1, 0x70, 0x70);
  wn_puts(w, 0, 0, "Enter User Code: ____");
  wn_locate(w, 0, 17);
  char buffer[20];
  EXPECT_THROW(wn_gets(w, buffer, 20, GetsAllowed, HexDigits), KeysExhausted);
  EXPECT_EQ(screen_text(6, 13, 22), "Enter User Code: 1234 ");
  EXPECT_EQ(screen_text(6, 35, 1), "│");
  EXPECT_TRUE(ScreenCursor.visible);
  EXPECT_EQ(ScreenCursor.row, 6);
  EXPECT_EQ(ScreenCursor.col, 34);

  // Six digits: the sixth is stored though nothing shows it.
  start_screen(keys("123456\r"));
  w = wn_make(WindowFramed, 5, 12, 22, 1, 0x70, 0x70);
  wn_puts(w, 0, 0, "Enter User Code: ____");
  wn_locate(w, 0, 17);
  std::vector<Cell> frame_before = {ScreenCells[6][35]};
  EXPECT_EQ(wn_gets(w, buffer, 20, GetsAllowed, HexDigits), 6);
  EXPECT_EQ(std::string(buffer), "123456");
  EXPECT_EQ(ScreenCells[6][35].ch, frame_before[0].ch);
}

TEST(LineInput, EndingTheLineMovesToANewLineAndHidesTheCursor) {
  // A one-row window scrolls: the line goes blank.
  start_screen(keys("1234\r"));
  WindowHandle w = wn_make(WindowFramed, 5, 12, 22, 1, 0x70, 0x70);
  wn_puts(w, 0, 0, "Enter User Code: ____");
  wn_locate(w, 0, 17);
  char buffer[20];
  EXPECT_EQ(wn_gets(w, buffer, 20, GetsAllowed, HexDigits), 4);
  EXPECT_EQ(screen_text(6, 13, 22), std::string(22, ' '));
  EXPECT_FALSE(ScreenCursor.visible);

  // A taller window goes to column 0 of the next row.
  start_screen(keys("ab\r"));
  w = wn_make(WindowFramed, 5, 12, 22, 3, 0x70, 0x70);
  wn_locate(w, 0, 4);
  wn_gets(w, buffer, 20, GetsAny, nullptr);
  wn_printf(w, "next");
  EXPECT_EQ(screen_text(6, 13, 6), "    ab");
  EXPECT_EQ(screen_text(7, 13, 4), "next");
}

TEST(Keys, EnhancedCursorBlockReadsLikeTheFirst) {
  start_screen({0x48E0, 0x4800, 0x1C0D, 0x0E08});
  EXPECT_EQ(wn_key(), KeyUp);
  EXPECT_EQ(wn_key(), KeyUp);
  EXPECT_EQ(wn_key(), KeyEnter);
  EXPECT_EQ(wn_key(), KeyBackspace);
  EXPECT_THROW(wn_key(), KeysExhausted);
}

TEST(Keys, KeyReadyReportsTypedAheadKeysWithoutTakingThem) {
  start_screen();
  term_push_key_after_polls(key_for_char('x'), 2);
  EXPECT_EQ(wn_keyready(), 0);
  EXPECT_EQ(wn_keyready(), 1);
  EXPECT_EQ(wn_keyready(), 1);
  EXPECT_EQ(wn_key(), key_for_char('x'));
}

}  // namespace
