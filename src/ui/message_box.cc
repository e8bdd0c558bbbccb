#include "ui/message_box.h"

#include <cstring>

#include "model/device_image.h"
#include "platform/ascii.h"
#include "platform/dos/dos.h"
#include "platform/window/window.h"

// Every box is a framed window exactly as wide as its text, one row high.
static KeyCode show_box(int row, int col, const char* text, int attr) {
  int width = static_cast<int>(std::strlen(text));
  WindowHandle w = wn_make(WindowFramed, row, col, width, 1, attr, attr);
  if (w == NoWindow) {
    // The caller asked for a place off the screen. The message must still
    // reach the user, so the box moves left and up until it fits; a text too
    // wide for any place is cut to the screen.
    int max_width = 80 - 4;
    if (width > max_width) width = max_width;
    int fit_col = col + width + 4 > 80 ? 80 - 4 - width : col;
    int fit_row = row + 4 > 50 ? 50 - 4 : row;
    if (fit_col < 0) fit_col = 0;
    if (fit_row < 0) fit_row = 0;
    w = wn_make(WindowFramed, fit_row, fit_col, width, 1, attr, attr);
  }
  wn_puts(w, 0, 0, text);
  KeyCode key = wait_key();
  wn_close(w);
  return key;
}

KeyCode error_box(int row, int col, const char* text) {
  return show_box(row, col, text, ErrorAttr);
}

KeyCode notice_box(int row, int col, const char* text) {
  return show_box(row, col, text, NoticeAttr);
}

KeyCode warning_box(int row, int col, const char* text) {
  return show_box(row, col, text, WarningAttr);
}

KeyCode disk_error_box(int row, int col) {
  if (CriticalErrorPending == 0) return 0;
  KeyCode key =
      show_box(row, col, dos_critical_text(static_cast<int>(CriticalErrorCode)), ErrorAttr);
  CriticalErrorPending = 0;
  // A key whose code is 0 cannot come from the keyboard, but the caller reads
  // 0 as "nothing reported"; keep the answer nonzero once a box was shown.
  return key != 0 ? key : 0xFFFF;
}

// wn_key blocks until a key is there and takes it from the buffer, so a key
// typed ahead is read at once and an idle wait uses no processor time.
KeyCode wait_key() { return wn_key(); }

bool is_yes(KeyCode key) { return ascii_upper(static_cast<char>(key & 0xFF)) == 'Y'; }
