#include "ui/memory_view.h"

#include <cstdio>

#include "model/checksum.h"
#include "model/device_image.h"
#include "model/devices.h"
#include "platform/ascii.h"
#include "platform/dos/dos.h"
#include "platform/window/window.h"
#include "programmer/engine.h"
#include "ui/screen_link.h"

constexpr int ViewRow = 5;
constexpr int ViewCol = 3;
constexpr int ViewWidth = 70;
constexpr int ViewHeight = 34;
constexpr int PageWords = 512;
constexpr int LineWords = 16;
constexpr int PageLines = PageWords / LineWords;
constexpr int EditorLines = 2 * PageLines;  // the editor covers entries 0-1023
constexpr int MaxTitle = 19;

WindowHandle MemoryView = NoWindow;

// Twenty-four single-line frame characters (code page 437): written as a title
// first, they wipe out whatever title the frame carried before.
static const char TitleClearRun[] =
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4";

// The caller's title may live in a buffer it reuses (the file name), so the
// view keeps its own copy.
static char ViewTitle[MaxTitle + 1];

// Turns the leading blanks of a right-aligned hex field into zeros.
static void zero_fill(char* text, int count) {
  for (int i = 0; i < count && text[i] == ' '; ++i) text[i] = '0';
}

// A word is shown in three digits. The HEX reader can leave words above
// 0xFFF (a record that gives only one byte of a word); four digits would push
// every later word of the page one column right, and its low twelve bits
// would look like an ordinary word that a chip can hold. Such a word shows
// as "***".
static void format_word(char* field, std::uint16_t word) {
  if (word > 0x0FFF) {
    std::snprintf(field, 5, "*** ");
    return;
  }
  std::snprintf(field, 5, "%3x ", static_cast<unsigned>(word));
  zero_fill(field, 4);
}

// One view line: the entry number of its first word, then sixteen words,
// exactly the 70 columns of the inner area.
static void format_line(char* line, int first_entry) {
  int n = std::snprintf(line, 8, "%3x   ", static_cast<unsigned>(first_entry));
  zero_fill(line, 4);
  for (int k = 0; k < LineWords; ++k) {
    format_word(line + n + 4 * k, CodeBuffer[first_entry + k]);
  }
}

// The lower frame's columns 52-68: right of the view's middle, clear of the
// corners, the same length for every sum.
constexpr int ChecksumCol = 52;

void show_image_checksum() {
  if (MemoryView == NoWindow) return;
  char text[24];
  std::snprintf(text, sizeof text, " Checksum %04X ",
                image_checksum(CodeBuffer, ConfigWord, UserCode, device_facts(DeviceType)));
  wn_footer(MemoryView, ChecksumCol, text);
}

WindowHandle show_memory_view(const char* title, int page) {
  std::snprintf(ViewTitle, sizeof ViewTitle, "%s", title);
  if (MemoryView == NoWindow) {
    MemoryView = wn_make(WindowFramed, ViewRow, ViewCol, ViewWidth, ViewHeight, MemoryViewAttr,
                         MemoryViewAttr);
  }
  wn_title(MemoryView, TitleClearRun);
  wn_title(MemoryView, ViewTitle);
  wn_wrap(MemoryView, 1);

  // Every line fills the inner width, so each "\n" lands on the next row and
  // the page overwrites all that the view showed before.
  wn_locate(MemoryView, 0, 6);
  char header[LineWords * 4 + 1];
  for (int k = 0; k < LineWords; ++k)
    std::snprintf(header + 4 * k, 5, "%2x  ", static_cast<unsigned>(k));
  wn_printf(MemoryView, "%s\n", header);
  char line[ViewWidth + 1];
  for (int i = 0; i < PageLines; ++i) {
    format_line(line, PageWords * page + LineWords * i);
    wn_printf(MemoryView, "%s\n", line);
  }
  show_image_checksum();
  return MemoryView;
}

static bool is_hex_digit(KeyCode key) {
  return ascii_hex_digit(static_cast<char>(key & 0xFF)) >= 0;
}

static void echo_digit(WindowHandle box, int col, char c) {
  char text[2] = {c, 0};
  wn_puts(box, 0, col, text);
}

struct EditorState {
  int line;    // 0-63; lines 32-63 are page 1
  int column;  // 0-15
  int page;    // the page the view shows
  WindowHandle box;
};

static void show_cursor_box(const EditorState& ed) {
  wn_move(ed.box, ed.line % PageLines + 7, 4 * ed.column + 10);
  char text[8];
  format_word(text, CodeBuffer[LineWords * ed.line + ed.column]);
  wn_puts(ed.box, 0, 0, text);
  wn_locate(ed.box, 0, 0);
}

// Three hex digits typed over the word under the cursor. Any other key ends
// the entry with the bell and nothing stored; it is not acted on otherwise.
static void enter_word(const EditorState& ed, KeyCode first) {
  char digits[3];
  digits[0] = static_cast<char>(first & 0xFF);
  echo_digit(ed.box, 0, digits[0]);
  for (int i = 1; i < 3; ++i) {
    KeyCode key = wn_key();
    if (!is_hex_digit(key)) {
      dos_bell();
      return;
    }
    digits[i] = static_cast<char>(key & 0xFF);
    echo_digit(ed.box, i, digits[i]);
  }
  int value = 256 * ascii_hex_digit(digits[0]) + 16 * ascii_hex_digit(digits[1]) +
              ascii_hex_digit(digits[2]);
  CodeBuffer[LineWords * ed.line + ed.column] = static_cast<std::uint16_t>(value);
  // Blank-filled on purpose: the view shows " 12" until the page is drawn
  // again, which tells the user which words were typed in this session.
  char text[8];
  std::snprintf(text, sizeof text, "%3x", static_cast<unsigned>(value));
  wn_puts(MemoryView, ed.line % PageLines + 1, 4 * ed.column + 6, text);
  show_image_checksum();
}

// Moves the cursor for a movement key. Returns false for a key that is no
// movement.
static bool move_cursor(EditorState& ed, KeyCode key) {
  switch (key) {
    case KeyUp:
      if (ed.line > 0) --ed.line;
      return true;
    case KeyDown:
      if (ed.line < EditorLines - 1) ++ed.line;
      return true;
    case KeyLeft:
      if (ed.column > 0) --ed.column;
      return true;
    case KeyRight:
      if (ed.column < LineWords - 1) ++ed.column;
      return true;
    case KeyPageUp:
      if (ed.line >= PageLines) ed.line -= PageLines;
      return true;
    case KeyPageDown:
      if (ed.line < PageLines) ed.line += PageLines;
      return true;
    default: return false;
  }
}

static void follow_page(EditorState& ed) {
  if (ed.line >= PageLines && ed.page == 0) {
    ed.page = 1;
    show_memory_view(" EDIT page 1 ", 1);
  } else if (ed.line < PageLines && ed.page == 1) {
    ed.page = 0;
    show_memory_view(" EDIT page 0 ", 0);
  }
}

void edit_program_memory() {
  show_memory_view(" EDIT page 0 ", 0);
  EditorState ed{0, 0, 0, NoWindow};
  ed.box = wn_make(WindowPlain, 7, 10, 3, 1, EditCursorAttr, EditCursorAttr);
  for (;;) {
    show_cursor_box(ed);
    KeyCode key = wn_key();
    if (key == KeyEsc) {
      // On a PC the bell of a refused key drives the speaker through the
      // timer channel the link times its delays with (here it is a BEL to
      // the terminal and touches no timer); every device operation sets the
      // channel up itself, and the box is switched off once more, as the
      // editor always did.
      switch_box_off(screen_link());
      wn_close(ed.box);
      return;
    }
    if (!move_cursor(ed, key)) {
      if (is_hex_digit(key)) {
        enter_word(ed, key);
      } else {
        dos_bell();
      }
    }
    follow_page(ed);
  }
}
