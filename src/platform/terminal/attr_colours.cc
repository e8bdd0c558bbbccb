#include "platform/terminal/attr_colours.h"

// The PC numbers its colours blue = 1, red = 4; curses (after ANSI) the other
// way round.
static const int CursesColourOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

CellColours cell_colours(std::uint8_t attr, int terminal_colours) {
  CellColours c{};
  c.fg = CursesColourOfPc[attr & 0x07];
  c.bg = CursesColourOfPc[(attr >> 4) & 0x07];
  if (attr & 0x08) {
    if (terminal_colours >= 16) {
      c.fg += 8;
    } else {
      c.bold = true;
    }
  }
  return c;
}

int colour_pair_number(CellColours colours, int terminal_colours) {
  int foregrounds = terminal_colours >= 16 ? 16 : 8;
  return colours.bg * foregrounds + colours.fg;
}

CellMono cell_mono(std::uint8_t attr) {
  int fg = attr & 0x07;
  int bg = (attr >> 4) & 0x07;
  bool bright = (attr & 0x08) != 0;
  constexpr int PcBlack = 0, PcRed = 4;
  CellMono m{};
  m.reverse = (bg == PcBlack && (fg != PcBlack || bright)) || (bg == PcRed && bright);
  m.bold = bright;
  return m;
}
