#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/terminal_test_hooks.h"
#include "platform/window/window.h"
#include "support/screen_support.h"

namespace {

constexpr int Attr = 0x70;
constexpr int HotAttr = 0x7F;

std::vector<KeyCode> operator+(std::vector<KeyCode> a, const std::vector<KeyCode>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

BarItem BarItems[] = {
    {0, 0, " File ", 'F', 1, 'A', 1},   {0, 7, " Edit ", 'E', 1, 'A', 2},
    {0, 15, " Setup ", 'S', 1, 'A', 3}, {0, 24, " Program ", 'P', 1, 'A', 4},
    {99, 99, "", ' ', 0, 'A', 99},
};
BarItem FileItems[] = {
    {0, 0, " Load    ", 'L', 1, 'A', 1},
    {1, 0, " Save    ", 'S', 1, 'A', 2},
    {2, 0, " Save As ", 'A', 1, 'A', 3},
    {3, 0, "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4", ' ', 0, 'A', 0},
    {4, 0, " Chdir   ", 'C', 1, 'A', 4},
    {5, 0, " Chdrive ", 'd', 1, 'A', 5},
    {6, 0, "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4", ' ', 0, 'A', 0},
    {7, 0, " Exit    ", 'x', 1, 'A', 6},
    {99, 99, "", ' ', 0, 'A', 99},
};

class BarMenuTest : public ::testing::Test {
 protected:
  void SetUp() override { start_screen(); }

  int open_bar(int show_hot) {
    return wn_barmenu(WindowPlain, 0, 0, 80, 1, Attr, Attr, HotAttr, &bar, show_hot);
  }
  int open_file(int show_hot = 1) {
    return wn_barmenu(WindowFramed, 1, 0, 9, 8, Attr, Attr, HotAttr, &file, show_hot);
  }
  // File item k is on screen row 2 + k from column 1.
  static std::uint8_t file_attr(int k, int col = 0) { return attr_at(2 + k, 1 + col); }

  BarMenu bar = {NoWindow, 0, 0, 0, 0, 0, 0, 3, BarItems};
  BarMenu file = {NoWindow, 0, 0, 0, 0, 0, 0, 7, FileItems};
};

TEST_F(BarMenuTest, BarDrawsItsItemsWithHotLettersWhenAsked) {
  ASSERT_NE(open_bar(0), 0);
  EXPECT_EQ(bar.open, 1);
  EXPECT_EQ(bar.current, 0);
  EXPECT_EQ(bar.hot_attr, HotAttr);
  EXPECT_EQ(screen_text(0, 0, 33), " File   Edit    Setup    Program ");
  EXPECT_EQ(attr_at(0, 1), Attr);

  // Open already: redrawn, now with hot letters.
  ASSERT_NE(open_bar(1), 0);
  EXPECT_EQ(attr_at(0, 1), HotAttr);
  EXPECT_EQ(attr_at(0, 2), Attr);
  EXPECT_EQ(attr_at(0, 25), HotAttr);

  // Picking highlights the current item: 0x07 with the hot letter in 0x0F.
  term_push_keys(keys("\r"));
  EXPECT_EQ(wn_barpick(&bar), 1);
  EXPECT_EQ(attr_at(0, 0), 0x07);
  EXPECT_EQ(attr_at(0, 1), 0x0F);
  EXPECT_EQ(attr_at(0, 5), 0x07);
  EXPECT_EQ(attr_at(0, 7), Attr);
}

TEST_F(BarMenuTest, BarPicking) {
  struct Case {
    const char* name;
    std::vector<KeyCode> script;
    int result;
    int current;
  };
  const Case cases[] = {
      {"enter", keys("\r"), 1, 0},
      {"down chooses", {KeyDown}, 1, 0},
      {"right, right", {KeyRight, KeyRight, KeyEnter}, 3, 2},
      {"left wraps", {KeyLeft, KeyEnter}, 4, 3},
      {"right wraps", {KeyRight, KeyRight, KeyRight, KeyRight, KeyDown}, 1, 0},
      {"hot letter", keys("s"), 3, 2},
      {"hot letter upper case", keys("P"), 4, 3},
      {"ignored keys", std::vector<KeyCode>{KeyUp, KeyF1, KeyTab} + keys("zx1E"), 2, 1},
      {"esc", keys("\x1b"), PickEsc, 0},
  };
  for (const Case& c : cases) {
    start_screen(c.script);
    bar = BarMenu{NoWindow, 0, 0, 0, 0, 0, 0, 3, BarItems};
    open_bar(1);
    EXPECT_EQ(wn_barpick(&bar), c.result) << c.name;
    EXPECT_EQ(bar.current, c.current) << c.name;
    EXPECT_EQ(term_keys_left(), 0u) << c.name;
    EXPECT_EQ(bar.open, c.result == PickEsc ? 0 : 1) << c.name;
  }
}

TEST_F(BarMenuTest, ChosenBarItemStaysHighlighted) {
  start_screen(std::vector<KeyCode>{KeyRight, KeyEnter});
  open_bar(1);
  EXPECT_EQ(wn_barpick(&bar), 2);
  EXPECT_EQ(attr_at(0, 0), Attr);
  EXPECT_EQ(attr_at(0, 1), HotAttr);
  EXPECT_EQ(attr_at(0, 7), 0x07);
  EXPECT_EQ(attr_at(0, 8), 0x0F);
}

TEST_F(BarMenuTest, PullDownHotLettersAtTheirFirstCaseSensitiveOccurrence) {
  ASSERT_NE(open_file(), 0);
  EXPECT_EQ(screen_text(1, 0, 11), "┌─────────┐");
  EXPECT_EQ(screen_text(5, 0, 11), "│─────────│");
  EXPECT_EQ(file_attr(2, 6), HotAttr);  // the A of "As"
  EXPECT_EQ(file_attr(2, 2), Attr);     // not the a of "Save"
  EXPECT_EQ(file_attr(5, 3), HotAttr);  // the d of " Chdrive "
  EXPECT_EQ(file_attr(7, 2), HotAttr);  // the x of " Exit "
  for (int c = 0; c < 9; ++c) {
    EXPECT_EQ(file_attr(3, c), Attr) << "separator column " << c;
  }
}

TEST_F(BarMenuTest, PullDownPicking) {
  struct Case {
    const char* name;
    std::vector<KeyCode> script;
    int result;
  };
  const Case cases[] = {
      {"enter", keys("\r"), 1},
      {"down past a separator", {KeyDown, KeyDown, KeyDown, KeyEnter}, 4},
      {"up wraps to the last", {KeyUp, KeyEnter}, 6},
      {"up past a separator", {KeyUp, KeyUp, KeyEnter}, 5},
      {"down wraps", {KeyDown, KeyDown, KeyDown, KeyDown, KeyDown, KeyDown, KeyEnter}, 1},
      {"hot d", keys("d"), 5},
      {"hot D", keys("D"), 5},
      {"hot x", keys("x"), 6},
      {"hot X", keys("X"), 6},
      {"hot a chooses Save As", keys("a"), 3},
      {"hot A", keys("A"), 3},
      {"blank is no hot key", keys(" l"), 1},
      {"esc", keys("\x1b"), PickEsc},
      {"left", {KeyLeft}, PickLeft},
      {"right", {KeyRight}, PickRight},
      {"ignored keys", std::vector<KeyCode>{KeyPageDown, KeyF1} + keys("q9\r"), 1},
  };
  for (const Case& c : cases) {
    start_screen(c.script);
    auto bare = screen_cells();
    file = BarMenu{NoWindow, 0, 0, 0, 0, 0, 0, 7, FileItems};
    open_file();
    EXPECT_EQ(wn_barpick(&file), c.result) << c.name;
    EXPECT_EQ(term_keys_left(), 0u) << c.name;
    bool closes = c.result >= PickLeft;
    EXPECT_EQ(file.open, closes ? 0 : 1) << c.name;
    if (closes) {
      EXPECT_EQ(screen_cells(), bare) << c.name;
    } else {
      int k = file.current;
      EXPECT_EQ(FileItems[k].value, c.result) << c.name;
      EXPECT_EQ(file_attr(k, 0), 0x07) << c.name;  // stays highlighted
    }
  }
}

TEST_F(BarMenuTest, NextPullDownPickStartsOnTheItemJustChosen) {
  start_screen(keys("d") + std::vector<KeyCode>{KeyDown, KeyEnter});
  open_file();
  EXPECT_EQ(wn_barpick(&file), 5);
  EXPECT_EQ(file_attr(5), 0x07);
  EXPECT_EQ(file_attr(5, 3), 0x0F);
  EXPECT_EQ(wn_barpick(&file), 6);
  EXPECT_EQ(file_attr(5), Attr);
  EXPECT_EQ(file_attr(5, 3), HotAttr);
}

TEST_F(BarMenuTest, FirstSelectableItemIsCurrentOnOpening) {
  BarItem items[] = {
      {0, 0, "---", ' ', 0, 'A', 0},
      {1, 0, " One", 'O', 1, 'A', 7},
      {2, 0, " Two", 'T', 1, 'A', 8},
      {99, 99, "", ' ', 0, 'A', 99},
  };
  BarMenu menu = {NoWindow, 0, 0, 0, 0, 0, 0, 2, items};
  start_screen(std::vector<KeyCode>{KeyUp, KeyEnter});
  ASSERT_NE(wn_barmenu(WindowFramed, 10, 10, 4, 3, Attr, Attr, HotAttr, &menu, 1), 0);
  EXPECT_EQ(menu.current, 1);
  EXPECT_EQ(wn_barpick(&menu), 8);
}

TEST_F(BarMenuTest, MarkDrawsTheCurrentItemHighlightedOrNormal) {
  open_bar(1);
  bar.current = 2;
  wn_barmark(&bar, 3);
  EXPECT_EQ(attr_at(0, 15), 0x07);
  EXPECT_EQ(attr_at(0, 16), 0x0F);
  wn_barmark(&bar, 2);
  EXPECT_EQ(attr_at(0, 15), Attr);
  EXPECT_EQ(attr_at(0, 16), HotAttr);
}

TEST_F(BarMenuTest, ClosedMenus) {
  EXPECT_EQ(wn_barpick(&bar), -1);
  wn_barclose(&bar);
  wn_barmark(&bar, 3);
  EXPECT_EQ(term_keys_left(), 0u);

  fill_pattern();
  auto bare = screen_cells();
  open_file();
  wn_barclose(&file);
  EXPECT_EQ(file.open, 0);
  EXPECT_EQ(screen_cells(), bare);
  wn_barclose(&file);
  EXPECT_EQ(wn_barpick(&file), -1);
}

TEST_F(BarMenuTest, AMenuThatDoesNotFitIsNotOpened) {
  EXPECT_EQ(wn_barmenu(WindowFramed, 45, 0, 9, 8, Attr, Attr, HotAttr, &file, 1), 0);
  EXPECT_EQ(file.open, 0);
  EXPECT_EQ(wn_barpick(&file), -1);
}

TEST_F(BarMenuTest, EscOnTheBarThenReopeningStartsOnFile) {
  start_screen(std::vector<KeyCode>{KeyRight, KeyRight, KeyEsc, KeyEnter});
  open_bar(1);
  EXPECT_EQ(wn_barpick(&bar), PickEsc);
  EXPECT_EQ(bar.open, 0);
  open_bar(1);
  EXPECT_EQ(wn_barpick(&bar), 1);
}

}  // namespace

namespace {

TEST_F(BarMenuTest, APullDownCoveredByALaterWindowComesToTheTopWhenPickedAgain) {
  fill_pattern();
  auto bare = screen_cells();
  ASSERT_NE(open_file(), 0);
  // A command of the pull-down opens a window that stays, over part of it.
  WindowHandle view = wn_make(WindowFramed, 5, 3, 70, 34, 0x30, 0x30);
  EXPECT_NE(screen_text(6, 1, 9), " Chdir   ");
  term_push_keys({KeyDown});
  EXPECT_THROW(wn_barpick(&file), KeysExhausted);
  EXPECT_EQ(screen_text(6, 1, 9), " Chdir   ") << screen_dump(0, 12);
  EXPECT_EQ(screen_text(9, 1, 9), " Exit    ");
  EXPECT_EQ(attr_at(3, 1), 0x07);  // Save, under the cursor
  // Closed, the pull-down leaves the view whole; then the view goes too.
  auto with_view_only = [&] {
    wn_close(file.window);
    file.open = 0;
    return screen_cells();
  }();
  EXPECT_EQ(screen_text(6, 3, 1), "│");
  wn_close(view);
  EXPECT_EQ(screen_cells(), bare);
  EXPECT_NE(with_view_only, bare);
}

}  // namespace
