#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/terminal.h"
#include "platform/terminal/terminal_test_hooks.h"
#include "platform/window/window.h"
#include "platform/window/window_test_hooks.h"
#include "support/screen_support.h"

namespace {

std::vector<KeyCode> operator+(std::vector<KeyCode> a, const std::vector<KeyCode>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A browser-like pop-up: a title that cannot be chosen, then four names.
// Inner area at screen (11, 10); name k on screen row 13 + k, from column 11.
struct Browser {
  char title[8] = "C:\\PIC";
  PopupItem items[6] = {{0, 0, title, 0},       {2, 1, "ALPHA.HEX", 0}, {3, 1, "beta.hex", 1},
                        {4, 1, "BRAVO.HEX", 2}, {5, 1, "7UP.OBJ", 3},   {99, 99, "", 99}};
  PopupMenu menu = {NoWindow, 0, 0, 1, 4, items};

  int pick(int close_on_select = 0) {
    return wn_pick(WindowFramed, 10, 9, 14, 6, 0x70, 0x70, &menu, close_on_select);
  }
};

std::uint8_t name_attr(int k) { return attr_at(13 + k, 11); }

TEST(PopupMenu, OpensWithEveryItemAndTheCursorOnTheFirstChoosable) {
  start_screen();
  fill_pattern();
  auto bare = screen_cells();
  Browser b;
  EXPECT_THROW(b.pick(), KeysExhausted);
  EXPECT_EQ(screen_text(11, 10, 6), "C:\\PIC");
  EXPECT_EQ(attr_at(11, 10), 0x70);
  EXPECT_EQ(screen_text(13, 11, 9), "ALPHA.HEX");
  EXPECT_EQ(screen_text(16, 11, 7), "7UP.OBJ");
  EXPECT_EQ(name_attr(0), 0x07);  // under the cursor: the reverse of 0x70
  EXPECT_EQ(attr_at(13, 19), 0x07);
  EXPECT_EQ(attr_at(13, 20), 0x70);
  EXPECT_EQ(name_attr(1), 0x70);
  EXPECT_EQ(b.menu.open, 1);

  // Esc closes and gives 99, leaving nothing behind.
  term_push_keys(keys("\x1b"));
  EXPECT_EQ(b.pick(), PickEsc);
  EXPECT_EQ(b.menu.open, 0);
  EXPECT_EQ(screen_cells(), bare);
}

TEST(PopupMenu, CursorKeysMoveWithWrapAndNeverReachTheTitle) {
  struct Case {
    const char* name;
    std::vector<KeyCode> moves;
    int value;
  };
  const Case cases[] = {
      {"none", {}, 0},
      {"down", {KeyDown}, 1},
      {"right", {KeyRight, KeyRight}, 2},
      {"up wraps to last", {KeyUp}, 3},
      {"left wraps to last", {KeyLeft}, 3},
      {"down wraps to first", {KeyDown, KeyDown, KeyDown, KeyDown}, 0},
      {"up, up", {KeyUp, KeyUp}, 2},
      {"other keys ignored", {KeyF1, KeyHome, KeyTab, KeyPageDown, KeyDown}, 1},
  };
  for (const Case& c : cases) {
    start_screen(c.moves + keys("\r"));
    Browser b;
    EXPECT_EQ(b.pick(1), c.value) << c.name;
  }
}

TEST(PopupMenu, LetterMovesToTheFirstItemBeginningWithIt) {
  struct Case {
    const char* typed;
    int value;
  };
  const Case cases[] = {
      {"b", 1}, {"B", 1}, {"bb", 1}, {"a", 0}, {"7", 3}, {"x", 0}, {"7x", 3}, {"c", 0},
  };
  for (const Case& c : cases) {
    start_screen(keys(std::string(c.typed) + "\r"));
    Browser b;
    EXPECT_EQ(b.pick(1), c.value) << "typed \"" << c.typed << "\"";
    EXPECT_EQ(term_keys_left(), 0u);
  }
}

TEST(PopupMenu, MovingRedrawsBothItems) {
  start_screen(std::vector<KeyCode>{KeyDown, KeyDown});
  Browser b;
  EXPECT_THROW(b.pick(), KeysExhausted);
  EXPECT_EQ(name_attr(0), 0x70);
  EXPECT_EQ(name_attr(1), 0x70);
  EXPECT_EQ(name_attr(2), 0x07);
}

TEST(PopupMenu, CloseOnSelectClosesTheWindow) {
  start_screen(std::vector<KeyCode>{KeyDown} + keys("\r"));
  auto bare = screen_cells();
  Browser b;
  EXPECT_EQ(b.pick(1), 1);
  EXPECT_EQ(b.menu.open, 0);
  EXPECT_EQ(screen_cells(), bare);
}

TEST(PopupMenu, KeptOpenItStaysAndTheNextPickStartsOnTheSameItem) {
  start_screen(std::vector<KeyCode>{KeyDown, KeyDown} + keys("\r"));
  auto bare = screen_cells();
  Browser b;
  EXPECT_EQ(b.pick(0), 2);
  EXPECT_EQ(b.menu.open, 1);
  EXPECT_TRUE(wn_valid(b.menu.window));
  EXPECT_EQ(name_attr(2), 0x07);

  // The next pick redraws only the item under the cursor, from its text now.
  b.items[3].text = "BRAVO.OBJ";
  b.items[2].text = "changed";
  term_push_keys(keys("\r"));
  EXPECT_EQ(b.pick(0), 2);
  EXPECT_EQ(screen_text(15, 11, 9), "BRAVO.OBJ");
  EXPECT_EQ(screen_text(14, 11, 8), "beta.hex");

  term_push_keys(std::vector<KeyCode>{KeyUp} + keys("\x1b"));
  EXPECT_EQ(b.pick(0), PickEsc);
  EXPECT_EQ(b.menu.open, 0);
  EXPECT_EQ(screen_cells(), bare);

  // Reopened, it starts on the first item again.
  term_push_keys(keys("\r"));
  EXPECT_EQ(b.pick(1), 0);
}

TEST(PopupMenu, AWindowThatDoesNotFitGives99) {
  start_screen(keys("\r"));
  Browser b;
  EXPECT_EQ(wn_pick(WindowFramed, 45, 9, 14, 6, 0x70, 0x70, &b.menu, 1), PickEsc);
  EXPECT_EQ(b.menu.open, 0);
  EXPECT_EQ(term_keys_left(), 1u);
}

TEST(PopupMenu, ReverseAttribute) {
  start_screen();
  PopupItem items[] = {{0, 0, " X ", 5}, {99, 99, "", 99}};
  PopupMenu menu = {NoWindow, 0, 0, 0, 0, items};
  EXPECT_THROW(wn_pick(WindowFramed, 0, 0, 3, 1, 0x4E, 0x4E, &menu, 0), KeysExhausted);
  EXPECT_EQ(attr_at(1, 1), 0x64);  // background and foreground swapped, no bright bit
}

}  // namespace
