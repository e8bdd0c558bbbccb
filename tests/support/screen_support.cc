#include "support/screen_support.h"

#include <cstdio>

#include "platform/terminal/cells.h"
#include "platform/terminal/cp437.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/terminal_backend.h"
#include "platform/terminal/terminal_test_hooks.h"
#include "platform/window/window.h"
#include "platform/window/window_test_hooks.h"

static Cell ShownCells[ScreenRows][ScreenCols];

static void show_cells() {
  for (int r = 0; r < ScreenRows; ++r)
    for (int c = 0; c < ScreenCols; ++c) ShownCells[r][c] = ScreenCells[r][c];
}

static KeyCode shown_read_key() {
  show_cells();
  return MemoryTerminal.read_key();
}

void record_what_is_shown() {
  static const TerminalBackend RecordingTerminal = {
      MemoryTerminal.video_50_rows,
      MemoryTerminal.video_default_mode,
      show_cells,
      MemoryTerminal.refresh_due,
      shown_read_key,
      MemoryTerminal.key_waiting,
      MemoryTerminal.bell,
  };
  for (auto& row : ShownCells)
    for (Cell& cell : row) cell = Cell{' ', 0x07};
  ActiveTerminal = &RecordingTerminal;
}

std::string shown_text(int row, int col, int len) {
  std::string bytes;
  for (int c = col; c < col + len && c < ScreenCols && row >= 0 && row < ScreenRows; ++c)
    bytes.push_back(static_cast<char>(ShownCells[row][c].ch));
  return cp437_to_utf8(bytes);
}

void start_screen(const std::vector<KeyCode>& keys) {
  term_use_memory(keys);
  wn_reset();
  wn_screen(ScreenRows, ScreenCols);
  wn_frame(1);
}

std::vector<KeyCode> keys(std::string_view text) {
  std::vector<KeyCode> codes;
  for (char c : text) {
    switch (c) {
      case '\r': codes.push_back(KeyEnter); break;
      case '\x1b': codes.push_back(KeyEsc); break;
      case '\b': codes.push_back(KeyBackspace); break;
      default: codes.push_back(key_for_char(c)); break;
    }
  }
  return codes;
}

static bool on_screen(int row, int col) {
  return row >= 0 && row < ScreenRows && col >= 0 && col < ScreenCols;
}

std::string screen_text(int row, int col, int len) {
  std::string bytes;
  for (int c = col; c < col + len && on_screen(row, c); ++c) {
    bytes.push_back(static_cast<char>(ScreenCells[row][c].ch));
  }
  return cp437_to_utf8(bytes);
}

std::string screen_line(int row) {
  int end = ScreenCols;
  while (end > 0 && ScreenCells[row][end - 1].ch == ' ') {
    --end;
  }
  return screen_text(row, 0, end);
}

std::uint8_t attr_at(int row, int col) {
  return on_screen(row, col) ? ScreenCells[row][col].attr : 0;
}

std::uint8_t char_at(int row, int col) {
  return on_screen(row, col) ? ScreenCells[row][col].ch : 0;
}

std::string screen_dump(int first, int count) {
  std::string dump;
  for (int r = first; r < first + count && r < ScreenRows; ++r) {
    char label[16];
    std::snprintf(label, sizeof label, "%02d|", r);
    dump += label + screen_text(r) + "|\n";
  }
  return dump;
}

std::string attr_dump(int first, int count) {
  std::string dump;
  for (int r = first; r < first + count && r < ScreenRows; ++r) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d|", r);
    dump += text;
    for (int c = 0; c < ScreenCols; ++c) {
      std::snprintf(text, sizeof text, "%02X", ScreenCells[r][c].attr);
      dump += text;
    }
    dump += "|\n";
  }
  return dump;
}

std::vector<std::uint16_t> screen_cells() {
  std::vector<std::uint16_t> cells;
  for (const auto& row : ScreenCells) {
    for (const Cell& cell : row) {
      cells.push_back(static_cast<std::uint16_t>(cell.ch | cell.attr << 8));
    }
  }
  return cells;
}

void fill_pattern() {
  for (int r = 0; r < ScreenRows; ++r) {
    for (int c = 0; c < ScreenCols; ++c) {
      ScreenCells[r][c] = Cell{static_cast<std::uint8_t>('A' + (r * 7 + c) % 26),
                               static_cast<std::uint8_t>(0x10 + (r * 3 + c) % 0x60)};
    }
  }
}
