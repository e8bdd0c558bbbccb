#pragma once
#include <cstdint>

// How a PC text attribute is shown on a terminal, in curses colour numbers
// (0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white,
// 8-15 their bright forms).
struct CellColours {
  int fg;
  int bg;
  bool bold;  // the bright foreground where the terminal has only 8 colours
};

// Background from bits 4-6 (bit 7, blink, is not shown), foreground from bits
// 0-2, bit 3 brightens the foreground: colours 8-15 when the terminal has 16
// colours or more, otherwise bold.
CellColours cell_colours(std::uint8_t attr, int terminal_colours);

// The colour pair that shows these colours: background times the number of
// foregrounds plus foreground, so black on black is pair 0.
int colour_pair_number(CellColours colours, int terminal_colours);

// How a PC text attribute is shown without colour (NO_COLOR is set, or the
// terminal has too few colour pairs): plain, except the cells that the
// program highlights, which are shown in reverse video. Those are the cells
// on a black background (a selected menu item is the reverse of its dialog's
// black on light grey, 0x07, its hot letter 0x0F; the see-through shadow
// takes the same 0x07) and a bright foreground on red (the memory editor's
// cursor, 0x4F; messages are light grey on red and stay plain). A bright
// foreground is bold, so hot letters still stand out.
struct CellMono {
  bool reverse;
  bool bold;
};
CellMono cell_mono(std::uint8_t attr);
