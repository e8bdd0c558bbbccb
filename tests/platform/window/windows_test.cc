#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/terminal/cells.h"
#include "platform/window/window_test_hooks.h"
#include "support/screen_support.h"

namespace {

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override { start_screen(); }
};

TEST_F(WindowTest, FramedBoxHasFrameAndSeeThroughShadow) {
  fill_pattern();
  auto before = screen_cells();
  WindowHandle w = wn_make(WindowFramed, 5, 35, 15, 1, 0x20, 0x20);
  ASSERT_NE(w, NoWindow);
  wn_puts(w, 0, 0, "Device is blank");

  EXPECT_EQ(screen_text(5, 35, 17), "┌───────────────┐");
  EXPECT_EQ(screen_text(6, 35, 17), "│Device is blank│");
  EXPECT_EQ(screen_text(7, 35, 17), "└───────────────┘");
  for (int c = 35; c <= 51; ++c) {
    EXPECT_EQ(attr_at(5, c), 0x20) << "col " << c;
    EXPECT_EQ(attr_at(6, c), 0x20) << "col " << c;
  }

  auto kept = [&](int r, int c) { return before[r * ScreenCols + c]; };
  auto now = [&](int r, int c) { return screen_cells()[r * ScreenCols + c]; };
  // The shadow: columns 52-53 of rows 6-8 and columns 37-51 of row 8 keep
  // their characters and turn light grey on black; the cells around it are
  // untouched.
  for (int r = 4; r <= 9; ++r) {
    for (int c = 33; c <= 55; ++c) {
      bool frame = r >= 5 && r <= 7 && c >= 35 && c <= 51;
      if (frame) {
        continue;
      }
      bool shadow = (c >= 52 && c <= 53 && r >= 6 && r <= 8) || (r == 8 && c >= 37 && c <= 51);
      std::uint16_t expected =
          shadow ? static_cast<std::uint16_t>((kept(r, c) & 0xFF) | 0x07 << 8) : kept(r, c);
      EXPECT_EQ(now(r, c), expected) << "row " << r << " col " << c;
    }
  }
}

TEST_F(WindowTest, DoubleFramesUnlessStyleOne) {
  wn_frame(2);
  WindowHandle w = wn_make(WindowFramed, 0, 0, 3, 1, 0x70, 0x70);
  EXPECT_EQ(screen_text(0, 0, 5), "╔═══╗");
  EXPECT_EQ(screen_text(1, 0, 5), "║   ║");
  EXPECT_EQ(screen_text(2, 0, 5), "╚═══╝");
  wn_close(w);
}

TEST_F(WindowTest, PlainWindowCoversOnlyItsArea) {
  fill_pattern();
  auto before = screen_cells();
  WindowHandle w = wn_make(WindowPlain, 49, 0, 80, 1, 0x47, 0x40);
  ASSERT_NE(w, NoWindow);
  EXPECT_EQ(screen_text(49), std::string(80, ' '));
  EXPECT_EQ(attr_at(49, 0), 0x47);
  auto after = screen_cells();
  EXPECT_TRUE(std::equal(before.begin(), before.begin() + 49 * ScreenCols, after.begin()));
}

TEST_F(WindowTest, CloseRestoresExactly) {
  fill_pattern();
  auto before = screen_cells();
  WindowHandle w = wn_make(WindowFramed, 10, 10, 30, 5, 0x70, 0x70);
  wn_printf(w, "some text\nmore");
  wn_title(w, " T ");
  wn_close(w);
  EXPECT_EQ(screen_cells(), before) << screen_dump(9, 9);
  EXPECT_FALSE(wn_valid(w));
}

// Three overlapping windows with their texts; which ones to open.
std::vector<WindowHandle> open_some(bool a, bool b, bool c) {
  struct Layout {
    int row, col, width, height, attr;
    const char* text;
  };
  const Layout layouts[3] = {
      {5, 5, 20, 6, 0x70, "first"}, {8, 15, 20, 6, 0x1F, "second"}, {3, 20, 10, 10, 0x47, "third"}};
  const bool wanted[3] = {a, b, c};
  std::vector<WindowHandle> handles;
  for (int i = 0; i < 3; ++i) {
    WindowHandle w = NoWindow;
    if (wanted[i]) {
      const Layout& s = layouts[i];
      w = wn_make(WindowFramed, s.row, s.col, s.width, s.height, s.attr, s.attr);
      wn_puts(w, 0, 0, s.text);
    }
    handles.push_back(w);
  }
  return handles;
}

TEST_F(WindowTest, ClosingTheTopWindowRestoresWhatWasBefore) {
  fill_pattern();
  auto bare = screen_cells();
  open_some(true, false, false);
  auto with_a = screen_cells();
  start_screen();
  fill_pattern();
  open_some(true, true, false);
  auto with_ab = screen_cells();
  start_screen();
  fill_pattern();

  auto w = open_some(true, true, true);
  wn_close(w[2]);
  EXPECT_EQ(screen_cells(), with_ab) << screen_dump(2, 16);
  wn_close(w[1]);
  EXPECT_EQ(screen_cells(), with_a) << screen_dump(2, 16);
  wn_close(w[0]);
  EXPECT_EQ(screen_cells(), bare);
}

TEST_F(WindowTest, ClosingAnyWindowLeavesTheScreenAsWithoutIt) {
  for (int closed = 0; closed < 3; ++closed) {
    start_screen();
    fill_pattern();
    open_some(closed != 0, closed != 1, closed != 2);
    auto expected = screen_cells();
    start_screen();
    fill_pattern();
    auto w = open_some(true, true, true);
    wn_close(w[closed]);
    EXPECT_EQ(screen_cells(), expected) << "closed window " << closed << "\n" << screen_dump(2, 16);
  }
}

TEST_F(WindowTest, WritingToACoveredWindowChangesOnlyItsVisibleCells) {
  WindowHandle under = wn_make(WindowFramed, 5, 5, 20, 3, 0x70, 0x70);
  WindowHandle over = wn_make(WindowFramed, 4, 12, 6, 5, 0x1F, 0x1F);
  wn_puts(under, 0, 0, "abcdefghijklmnopqrst");
  // Columns 12-19 of the screen belong to the top window and its shadow.
  EXPECT_EQ(screen_text(6, 6, 6), "abcdef");
  EXPECT_EQ(screen_text(6, 12, 8), "│      │");
  EXPECT_EQ(screen_text(6, 20, 5), "opqrs");
  EXPECT_EQ(attr_at(6, 20), 0x07);  // under the top window's shadow
  EXPECT_EQ(attr_at(6, 22), 0x70);
  wn_close(over);
  EXPECT_EQ(screen_text(6, 6, 20), "abcdefghijklmnopqrst");
  wn_close(under);
}

TEST_F(WindowTest, ShadowFallsOnTheWindowBelowAndLeavesWithIt) {
  WindowHandle a = wn_make(WindowFramed, 5, 5, 20, 5, 0x70, 0x70);
  wn_puts(a, 4, 0, "abcdefghij");  // screen row 10
  WindowHandle b = wn_make(WindowFramed, 6, 6, 10, 2, 0x1F, 0x1F);
  // b's frame covers rows 6-9, its shadow row 10 from column 8 and columns
  // 18-19 of rows 7-10: on a's cells, characters kept, attribute 0x07.
  EXPECT_EQ(screen_text(10, 6, 10), "abcdefghij");
  EXPECT_EQ(attr_at(10, 7), 0x70);
  EXPECT_EQ(attr_at(10, 8), 0x07);
  EXPECT_EQ(attr_at(10, 15), 0x07);
  EXPECT_EQ(attr_at(8, 18), 0x07);
  EXPECT_EQ(attr_at(8, 20), 0x70);
  wn_close(b);
  EXPECT_EQ(attr_at(10, 8), 0x70);
  EXPECT_EQ(attr_at(8, 18), 0x70);
  wn_close(a);
}

TEST_F(WindowTest, FitRules) {
  struct Case {
    int kind, row, col, width, height;
    bool fits;
  };
  // clang-format off
  const Case cases[] = {
      {WindowPlain, 0, 0, 80, 50, true},    {WindowPlain, 0, 0, 81, 1, false},
      {WindowPlain, 49, 0, 80, 1, true},    {WindowPlain, 49, 0, 80, 2, false},
      {WindowPlain, -1, 0, 10, 1, false},   {WindowPlain, 0, -1, 10, 1, false},
      {WindowFramed, 46, 0, 10, 1, true},   {WindowFramed, 47, 0, 10, 1, false},
      {WindowFramed, 0, 0, 76, 1, true},    {WindowFramed, 0, 1, 76, 1, false},
      {WindowFramed, 5, 3, 70, 34, true},   {WindowFramed, 0, 0, 10, 47, true},
      {WindowFramed, 0, 0, 10, 48, false},  {WindowFramed, 5, 35, 15, 1, true},
      {WindowFramed, 10, 60, 16, 1, true},  {WindowFramed, 10, 60, 17, 1, false},
      {WindowFramed, -1, 0, 10, 1, false},  {WindowFramed, 0, 0, -1, 1, false},
      {777, 0, 0, 10, 1, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    WindowHandle w = wn_make(c.kind, c.row, c.col, c.width, c.height, 0x70, 0x70);
    EXPECT_EQ(w != NoWindow, c.fits) << "kind " << c.kind << " at (" << c.row << ", " << c.col
                                     << ") " << c.width << " x " << c.height;
    if (w != NoWindow) {
      wn_close(w);
    }
  }
}

TEST_F(WindowTest, FullTableRefusesAndClosedSlotsAreNotReusedAsTheSameHandle) {
  std::vector<WindowHandle> open;
  for (;;) {
    WindowHandle w = wn_make(WindowPlain, 0, 0, 1, 1, 0x07, 0x07);
    if (w == NoWindow) {
      break;
    }
    open.push_back(w);
    ASSERT_LT(open.size(), 1000u);
  }
  EXPECT_GE(open.size(), 16u);
  WindowHandle old = open.back();
  wn_close(old);
  open.pop_back();
  WindowHandle again = wn_make(WindowPlain, 0, 0, 1, 1, 0x07, 0x07);
  ASSERT_NE(again, NoWindow);
  EXPECT_NE(again, old);
  EXPECT_FALSE(wn_valid(old));
  open.push_back(again);
  for (WindowHandle w : open) {
    wn_close(w);
  }
}

TEST_F(WindowTest, TitleIsCentredOnTheTopFrameLine) {
  WindowHandle w = wn_make(WindowFramed, 5, 3, 70, 3, 0x30, 0x31);
  wn_title(w, " EDIT page 0 ");
  // (70 + 2 - 13) / 2 = 29 columns from the corner.
  EXPECT_EQ(
      screen_text(5, 3, 72), "┌" +
                                 [] {
                                   std::string s;
                                   for (int i = 0; i < 28; ++i) s += "─";
                                   return s;
                                 }() +
                                 " EDIT page 0 " +
                                 [] {
                                   std::string s;
                                   for (int i = 0; i < 29; ++i) s += "─";
                                   return s;
                                 }() +
                                 "┐");
  EXPECT_EQ(attr_at(5, 32), 0x31);
  WindowHandle narrow = wn_make(WindowFramed, 20, 3, 4, 1, 0x70, 0x70);
  wn_title(narrow, "12345");
  EXPECT_EQ(screen_text(20, 3, 6), "┌────┐");
  wn_title(narrow, "1234");
  EXPECT_EQ(screen_text(20, 3, 6), "┌1234┐");
}

TEST_F(WindowTest, MoveTakesTheContentsAlong) {
  fill_pattern();
  auto bare = screen_cells();
  WindowHandle w = wn_make(WindowPlain, 7, 10, 3, 1, 0x4F, 0x4F);
  wn_puts(w, 0, 0, "fff");
  wn_move(w, 8, 14);
  EXPECT_EQ(screen_text(8, 14, 3), "fff");
  EXPECT_EQ(attr_at(8, 14), 0x4F);
  EXPECT_EQ(screen_cells()[7 * ScreenCols + 10], bare[7 * ScreenCols + 10]);
  wn_move(w, 49, 78);  // would not fit: stays
  EXPECT_EQ(screen_text(8, 14, 3), "fff");
  wn_close(w);
  EXPECT_EQ(screen_cells(), bare);
}

TEST_F(WindowTest, MovingAwayFromAWindowBelowRedrawsBothPlaces) {
  // The area a move uncovers lies beside the framed window below it: only
  // that window's shadow, or nothing of it, reaches there.
  fill_pattern();
  WindowHandle below = wn_make(WindowFramed, 5, 5, 20, 10, 0x70, 0x70);
  wn_puts(below, 0, 0, "under");
  auto with_below = screen_cells();
  WindowHandle box = wn_make(WindowPlain, 7, 8, 3, 1, 0x4F, 0x4F);
  wn_puts(box, 0, 0, "abc");
  wn_move(box, 30, 60);
  wn_move(box, 16, 27);  // on the shadow's column
  wn_move(box, 40, 10);
  EXPECT_EQ(screen_text(40, 10, 3), "abc");
  wn_close(box);
  EXPECT_EQ(screen_cells(), with_below);
}

TEST_F(WindowTest, ClsGoesUnderOpenWindows) {
  fill_pattern();
  WindowHandle w = wn_make(WindowFramed, 10, 10, 5, 1, 0x70, 0x70);
  wn_cls(0x1F);
  EXPECT_EQ(attr_at(11, 11), 0x70);
  EXPECT_EQ(attr_at(0, 0), 0x1F);
  wn_close(w);
  EXPECT_EQ(screen_text(11, 10, 7), "       ");
  EXPECT_EQ(attr_at(11, 11), 0x1F);
}

TEST_F(WindowTest, FinishBringsBackTheScreenOfStart) {
  fill_pattern();
  ScreenCursor = ScreenCursorState{3, 4, true};
  auto start = screen_cells();
  ASSERT_EQ(wn_screen(50, 80), 0);
  wn_cls(7);
  WindowHandle w = wn_make(WindowFramed, 10, 10, 5, 1, 0x70, 0x70);
  ScreenCursor = ScreenCursorState{0, 0, false};
  wn_finish();
  EXPECT_EQ(screen_cells(), start);
  EXPECT_EQ(ScreenCursor.row, 3);
  EXPECT_EQ(ScreenCursor.col, 4);
  EXPECT_TRUE(ScreenCursor.visible);
  EXPECT_FALSE(wn_valid(w));
}

TEST_F(WindowTest, TheTextCursorIsHiddenFromStartToFinish) {
  ScreenCursor = ScreenCursorState{3, 4, true};
  ASSERT_EQ(wn_screen(50, 80), 0);
  EXPECT_FALSE(ScreenCursor.visible);
  wn_finish();
  EXPECT_TRUE(ScreenCursor.visible);
}

TEST_F(WindowTest, Colour) {
  EXPECT_EQ(wn_colour(1, 7, 0, 8), 0x1F);
  EXPECT_EQ(wn_colour(4, 7, 0, 0), 0x47);
  EXPECT_EQ(wn_colour(7, 7, 0, 8), 0x7F);
}

using WindowDeathTest = WindowTest;

TEST_F(WindowDeathTest, BadHandleEndsTheProgramWithItsMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  WindowHandle w = wn_make(WindowFramed, 5, 5, 10, 1, 0x70, 0x70);
  wn_close(w);
  EXPECT_EXIT(wn_close(w), ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT({ wn_puts(NoWindow, 0, 0, "x"); }, ::testing::ExitedWithCode(1), "");
}

// The message goes to standard output, which the death test does not
// capture; a child process with stdout sent to a pipe shows it.
TEST_F(WindowDeathTest, BadHandleMessageNamesTheOperation) {
  struct Case {
    const char* name;
    void (*call)();
  };
  // clang-format off
  const Case cases[] = {
      {"wn_close", [] { wn_close(NoWindow); }},
      {"wn_printf", [] { wn_printf(12345, "x"); }},
      {"wn_locate", [] { wn_locate(-3, 0, 0); }},
      {"wn_title", [] { wn_title(NoWindow, "x"); }},
      {"wn_barpick",
       [] {
         // Marked open, but its window was closed behind its back.
         static BarItem items[] = {{0, 0, "x", 'x', 1, 'A', 1}, {99, 99, "", ' ', 0, 'A', 99}};
         static BarMenu menu = {NoWindow, 0x70, 0x70, 0x7F, 1, 0, 0, 0, items};
         wn_barpick(&menu);
       }},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::fflush(stdout);
    std::string expected = std::string(c.name) + " called with a bad handle!!\n";
    EXPECT_EXIT(
        {
          std::FILE* out = std::freopen("/dev/stderr", "w", stdout);
          (void)out;
          c.call();
        },
        ::testing::ExitedWithCode(1), ::testing::HasSubstr(expected))
        << c.name;
  }
}

}  // namespace
