#include "tools/pictures/screen_svg.h"

#include <cstdio>
#include <map>
#include <vector>

#include "platform/terminal/cp437.h"

namespace {

// Even sizes, so that a line through the middle of a cell stands on whole
// pixels.
constexpr int CellWidth = 10;
constexpr int CellHeight = 20;
// DejaVu Sans Mono and Menlo advance 0.602 em: at 16.6 px a character fills
// its cell exactly, so the grid holds even where textLength is not honoured.
constexpr const char* FontSize = "16.6";
constexpr int Baseline = 15;

// The CGA's colours in the PC's numbering (1 blue, 4 red, 6 brown).
const char* const CgaColours[16] = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF",
};

int background(Cell cell) { return (cell.attr >> 4) & 0x07; }  // the blink bit is not shown
int foreground(Cell cell) { return cell.attr & 0x0F; }

// A single box line is drawn, not written; a double one is left to the font.
bool drawn_line(std::uint8_t ch) {
  unsigned arms = cp437_line_arms(ch);
  return arms != 0 && (arms & (DoubleVertical | DoubleHorizontal)) == 0;
}

bool blank(std::uint8_t ch) { return ch == ' ' || ch == 0x00 || ch == 0xFF || drawn_line(ch); }

void append_xml_char(std::string& out, std::uint8_t ch) {
  if (blank(ch)) {
    out += ' ';
    return;
  }
  switch (ch) {
    case '&': out += "&amp;"; return;
    case '<': out += "&lt;"; return;
    case '>': out += "&gt;"; return;
    default: append_utf8(out, cp437_unicode(ch));
  }
}

template <typename... Args>
std::string format(const char* pattern, Args... args) {
  char text[160];
  std::snprintf(text, sizeof text, pattern, args...);
  return text;
}

// The most used background fills the whole picture first.
int common_background(const Cell (&cells)[ScreenRows][ScreenCols]) {
  int count[8] = {};
  for (const auto& row : cells) {
    for (Cell cell : row) count[background(cell)]++;
  }
  int best = 0;
  for (int c = 1; c < 8; c++) {
    if (count[c] > count[best]) best = c;
  }
  return best;
}

// Background runs of each row; a run exactly below an equal one of the row
// above makes that rectangle taller instead of starting a new one.
std::string background_rects(const Cell (&cells)[ScreenRows][ScreenCols], int common) {
  struct Rect {
    int col, width, colour, top, height;
  };
  std::vector<Rect> done;
  std::vector<Rect> open;
  for (int r = 0; r < ScreenRows; r++) {
    std::vector<Rect> row_runs;
    for (int c = 0; c < ScreenCols;) {
      int colour = background(cells[r][c]);
      int end = c + 1;
      while (end < ScreenCols && background(cells[r][end]) == colour) end++;
      if (colour != common) row_runs.push_back(Rect{c, end - c, colour, r, 1});
      c = end;
    }
    std::vector<Rect> still_open;
    for (Rect& run : row_runs) {
      bool grown = false;
      for (Rect& above : open) {
        if (above.col == run.col && above.width == run.width && above.colour == run.colour) {
          above.height++;
          still_open.push_back(above);
          above.width = 0;  // taken
          grown = true;
          break;
        }
      }
      if (!grown) still_open.push_back(run);
    }
    for (const Rect& above : open) {
      if (above.width != 0) done.push_back(above);
    }
    open = still_open;
  }
  done.insert(done.end(), open.begin(), open.end());
  std::string out;
  for (const Rect& rect : done) {
    out += format("<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\"", rect.col * CellWidth,
                  rect.top * CellHeight, rect.width * CellWidth, rect.height * CellHeight);
    out += " fill=\"" + std::string(CgaColours[rect.colour]) + "\"/>\n";
  }
  return out;
}

// One <text> per run of cells that share a foreground, blanks included in
// the run but not at its ends; textLength holds every run to the grid.
std::string text_runs(const Cell (&cells)[ScreenRows][ScreenCols]) {
  std::string out;
  for (int r = 0; r < ScreenRows; r++) {
    for (int c = 0; c < ScreenCols;) {
      if (blank(cells[r][c].ch)) {
        c++;
        continue;
      }
      int colour = foreground(cells[r][c]);
      int end = c + 1;  // one past the last non-blank cell of the run
      for (int k = c + 1; k < ScreenCols; k++) {
        if (blank(cells[r][k].ch)) continue;
        if (foreground(cells[r][k]) != colour) break;
        end = k + 1;
      }
      out += format("<text x=\"%d\" y=\"%d\" textLength=\"%d\"", c * CellWidth,
                    r * CellHeight + Baseline, (end - c) * CellWidth);
      out += " fill=\"" + std::string(CgaColours[colour]) + "\">";
      for (int k = c; k < end; k++) append_xml_char(out, cells[r][k].ch);
      out += "</text>\n";
      c = end;
    }
  }
  return out;
}

// The strokes along one row (or, vertical, one column), in half cells: the
// first half of a cell holds its left (up) arm, the second its right (down)
// arm.
void line_strokes(const Cell (&cells)[ScreenRows][ScreenCols], bool vertical, int line,
                  std::map<int, std::string>& paths) {
  int halves = 2 * (vertical ? ScreenRows : ScreenCols);
  unsigned first_arm = vertical ? ArmUp : ArmLeft;
  unsigned second_arm = vertical ? ArmDown : ArmRight;
  int start = -1, colour = -1;
  for (int half = 0; half <= halves; half++) {
    bool on = false;
    int here = -1;
    if (half < halves) {
      Cell cell = vertical ? cells[half / 2][line] : cells[line][half / 2];
      unsigned arms = drawn_line(cell.ch) ? cp437_line_arms(cell.ch) : 0;
      on = (arms & (half % 2 == 0 ? first_arm : second_arm)) != 0;
      here = foreground(cell);
    }
    if (start >= 0 && (!on || here != colour)) {
      if (vertical) {
        paths[colour] += format("M%d %dv%d", line * CellWidth + CellWidth / 2,
                                start * CellHeight / 2, (half - start) * CellHeight / 2);
      } else {
        paths[colour] += format("M%d %dh%d", start * CellWidth / 2,
                                line * CellHeight + CellHeight / 2, (half - start) * CellWidth / 2);
      }
      start = -1;
    }
    if (on && start < 0) {
      start = half;
      colour = here;
    }
  }
}

// The single box lines as one path per colour: each arm runs from the
// middle of its cell to the cell's edge, and the arms that meet along a row
// or a column are joined into one stroke.
std::string box_lines(const Cell (&cells)[ScreenRows][ScreenCols]) {
  std::map<int, std::string> paths;  // by colour
  for (int r = 0; r < ScreenRows; r++) line_strokes(cells, false, r, paths);
  for (int c = 0; c < ScreenCols; c++) line_strokes(cells, true, c, paths);
  std::string out;
  for (const auto& [colour, d] : paths) {
    out += "<path fill=\"none\" stroke-width=\"2\" stroke-linecap=\"square\" stroke=\"";
    out += std::string(CgaColours[colour]) + "\" d=\"" + d + "\"/>\n";
  }
  return out;
}

}  // namespace

std::string screen_svg(const Cell (&cells)[ScreenRows][ScreenCols]) {
  int width = ScreenCols * CellWidth;
  int height = ScreenRows * CellHeight;
  int common = common_background(cells);
  std::string out;
  out += format(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\"",
      width, height, width, height);
  out += format(" font-family=\"DejaVu Sans Mono,Menlo,Consolas,monospace\" font-size=\"%s\"",
                FontSize);
  out += " xml:space=\"preserve\">\n";
  out += format("<rect width=\"%d\" height=\"%d\" fill=\"", width, height) + CgaColours[common] +
         "\"/>\n";
  out += background_rects(cells, common);
  out += box_lines(cells);
  out += text_runs(cells);
  out += "</svg>\n";
  return out;
}
