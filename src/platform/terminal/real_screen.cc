#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cwchar>

#include "platform/box/box_power.h"
#include "platform/terminal/attr_colours.h"
#include "platform/terminal/cells.h"
#include "platform/terminal/cp437.h"
#include "platform/terminal/real_terminal.h"

static_assert(COLOR_BLACK == 0 && COLOR_RED == 1 && COLOR_GREEN == 2 && COLOR_YELLOW == 3 &&
                  COLOR_BLUE == 4 && COLOR_MAGENTA == 5 && COLOR_CYAN == 6 && COLOR_WHITE == 7,
              "cell_colours uses the curses colour numbers");

// The cells as last sent to curses.
static Cell Shown[ScreenRows][ScreenCols];

static constexpr std::int64_t FrameUs = 20000;

// Set and not empty, NO_COLOR asks every program for no colour at all
// (no-color.org).
static bool no_colour_wanted() {
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && *value != '\0';
}

// One colour pair per background and foreground (pair 0, black on black, is
// the terminal's default pair made black on black). With too few pairs, or
// NO_COLOR, the screen is shown in the terminal's own colours with reverse
// video and bold only (cell_mono).
void real_screen_start() {
  Real.colours = 0;
  if (!no_colour_wanted() && has_colors() && start_color() == OK) {
    int fgs = COLORS >= 16 && COLOR_PAIRS >= 8 * 16 ? 16 : 8;
    if (COLOR_PAIRS >= 8 * fgs) {
      Real.colours = fgs;
      assume_default_colors(COLOR_BLACK, COLOR_BLACK);
      for (int bg = 0; bg < 8; bg++) {
        for (int fg = 0; fg < fgs; fg++) {
          int pair = colour_pair_number(CellColours{fg, bg, false}, fgs);
          if (pair != 0)
            init_pair(static_cast<short>(pair), static_cast<short>(fg), static_cast<short>(bg));
        }
      }
    }
  }
  Real.repaint_all = true;
  Real.cursor_shown = -1;
  Real.last_refresh_us = 0;
}

static void draw_cell(int row, int col, Cell cell) {
  attr_t attrs = A_NORMAL;
  short pair = 0;
  if (Real.colours > 0) {
    CellColours c = cell_colours(cell.attr, Real.colours);
    pair = static_cast<short>(colour_pair_number(c, Real.colours));
    if (c.bold) attrs |= A_BOLD;
  } else {
    CellMono m = cell_mono(cell.attr);
    if (m.reverse) attrs |= A_REVERSE;
    if (m.bold) attrs |= A_BOLD;
  }
  // The bottom-right cell of a terminal exactly 50 rows high reports ERR
  // (the cursor cannot move past it) but is drawn all the same.
  if (!Real.utf8) {
    // Box lines from the terminal's alternate character set (curses puts +, -
    // and | in their place where the terminal has none), the rest as ASCII.
    char letter = cp437_acs_letter(cell.ch);
    chtype ch =
        letter != 0 ? NCURSES_ACS(letter) : static_cast<unsigned char>(cp437_ascii(cell.ch));
    mvaddch(row, col, ch | attrs | static_cast<chtype>(COLOR_PAIR(pair)));
    return;
  }
  wchar_t text[2] = {static_cast<wchar_t>(cp437_unicode(cell.ch)), L'\0'};
  cchar_t cc;
  setcchar(&cc, text, attrs, pair, nullptr);
  mvadd_wch(row, col, &cc);
}

// After a resize curses learns the new size, and the whole screen is sent
// again: the terminal may have lost or reflowed what it showed.
static void take_resize() {
  ResizePending = 0;
  if (Real.wake_pipe[0] >= 0) {
    char drain[64];
    while (read(Real.wake_pipe[0], drain, sizeof drain) > 0) {
    }
  }
  winsize ws{};
  if (ioctl(Real.out_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
    resizeterm(ws.ws_row, ws.ws_col);
  clearok(curscr, TRUE);
  Real.repaint_all = true;
  Real.cursor_shown = -1;
}

void real_refresh() {
  if (!Real.active) return;
  bool may_write = real_output_begin_update();
  if (ResizePending) take_resize();
  if (Real.output_lost && !box_power_on()) {
    clearok(curscr, TRUE);
    Real.repaint_all = true;
    Real.cursor_shown = -1;
    Real.output_lost = false;
  }
  for (int r = 0; r < ScreenRows; r++) {
    for (int c = 0; c < ScreenCols; c++) {
      Cell cell = ScreenCells[r][c];
      if (Real.repaint_all || cell.ch != Shown[r][c].ch || cell.attr != Shown[r][c].attr) {
        draw_cell(r, c, cell);
        Shown[r][c] = cell;
      }
    }
  }
  Real.repaint_all = false;
  bool visible = ScreenCursor.visible && ScreenCursor.row >= 0 && ScreenCursor.row < ScreenRows &&
                 ScreenCursor.col >= 0 && ScreenCursor.col < ScreenCols;
  if (visible) move(ScreenCursor.row, ScreenCursor.col);
  wnoutrefresh(stdscr);
  // Otherwise curses keeps the changes for the first update with the box off.
  if (may_write) {
    if (Real.cursor_shown != static_cast<int>(visible)) {
      curs_set(visible ? 1 : 0);
      Real.cursor_shown = visible;
    }
    doupdate();
    real_output_end_update();
  }
  Real.last_refresh_us = monotonic_us();
}

void real_refresh_due() {
  if (!Real.active) return;
  if (ResizePending || monotonic_us() - Real.last_refresh_us >= FrameUs) real_refresh();
}
