#include "platform/terminal/attr_colours.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  std::uint8_t attr;
  int terminal_colours;
  CellColours want;
};

TEST(AttrColours, PcAttributesToCursesColours) {
  // Curses numbers: 0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta,
  // 6 cyan, 7 white; +8 bright.
  const Case cases[] = {
      {0x07, 256, {7, 0, false}},   // light grey on black
      {0x1F, 256, {15, 4, false}},  // bright white on blue (the work area)
      {0x47, 256, {7, 1, false}},   // light grey on red (the status line)
      {0x40, 16, {0, 1, false}},
      {0x20, 256, {0, 2, false}},  // black on green
      {0x30, 256, {0, 6, false}},  // black on cyan
      {0x70, 256, {0, 7, false}},
      {0x7F, 16, {15, 7, false}},
      {0x4F, 256, {15, 1, false}},
      {0x56, 256, {3, 5, false}},   // brown on magenta
      {0x0E, 256, {11, 0, false}},  // yellow
      {0x09, 256, {12, 0, false}},  // light blue
      {0x0C, 256, {9, 0, false}},   // light red
      {0x1F, 8, {7, 4, true}},      // only 8 colours: bright is bold
      {0x0C, 8, {1, 0, true}},
      {0xC7, 256, {7, 1, false}},  // blink bit: red background, not
                                   // bright
      {0xF0, 256, {0, 7, false}},
  };
  for (const Case& c : cases) {
    CellColours got = cell_colours(c.attr, c.terminal_colours);
    EXPECT_EQ(got.fg, c.want.fg) << "attr " << std::hex << int(c.attr) << std::dec << " colours "
                                 << c.terminal_colours;
    EXPECT_EQ(got.bg, c.want.bg) << "attr " << std::hex << int(c.attr) << std::dec << " colours "
                                 << c.terminal_colours;
    EXPECT_EQ(got.bold, c.want.bold)
        << "attr " << std::hex << int(c.attr) << std::dec << " colours " << c.terminal_colours;
  }
}

TEST(AttrColours, EveryAttributeHasItsOwnPairInRange) {
  for (int colours : {8, 16, 256}) {
    int fgs = colours >= 16 ? 16 : 8;
    bool used[8 * 16] = {};
    for (int attr = 0; attr < 128; attr++) {
      CellColours c = cell_colours(static_cast<std::uint8_t>(attr), colours);
      int pair = colour_pair_number(c, colours);
      ASSERT_GE(pair, 0) << "attr " << attr;
      ASSERT_LT(pair, 8 * fgs) << "attr " << attr << " colours " << colours;
      if (colours >= 16) {
        EXPECT_FALSE(used[pair]) << "attr " << attr << " shares pair " << pair;
      }
      used[pair] = true;
    }
  }
  EXPECT_EQ(colour_pair_number(cell_colours(0x00, 256), 256), 0);
}

TEST(AttrColours, WithoutColourOnlyTheHighlightsAreReverse) {
  struct MonoCase {
    std::uint8_t attr;
    bool reverse;
    bool bold;
    const char* what;
  };
  const MonoCase cases[] = {
      {0x07, true, false, "a selected menu item (and the shadow)"},
      {0x0F, true, true, "the hot letter of a selected item"},
      {0x4F, true, true, "the memory editor's cursor"},
      {0x70, false, false, "a dialog or pull-down"},
      {0x7F, false, true, "a hot letter"},
      {0x1F, false, true, "the work area"},
      {0x47, false, false, "the status line and error messages"},
      {0x40, false, false, "the status line's frame"},
      {0x20, false, false, "a notice"},
      {0x30, false, false, "the memory view"},
      {0x00, false, false, "black on black shows nothing either way"},
      {0x87, true, false, "blink is not shown"},
  };
  for (const MonoCase& c : cases) {
    CellMono got = cell_mono(c.attr);
    EXPECT_EQ(got.reverse, c.reverse) << c.what;
    EXPECT_EQ(got.bold, c.bold) << c.what;
  }
}

}  // namespace
