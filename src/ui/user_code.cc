#include "ui/user_code.h"

#include <cstdio>
#include <cstring>

#include "model/device_image.h"
#include "platform/ascii.h"
#include "platform/window/window.h"
#include "ui/attributes.h"
#include "ui/memory_view.h"
#include "ui/message_box.h"

static const char UserCodeDigits[] = "0123456789ABCDEFabcdef";

// The line input keeps at most 19 characters and the NUL; it refuses more
// with the bell.
constexpr int LineSize = 20;

// Counts at most ten characters: enough to tell four from anything else.
static int line_length(const char* line) {
  int n = 0;
  while (n < 10 && line[n] != '\0') ++n;
  return n;
}

// Asks whether to replace the shown user code; true for Y or y.
static bool ask_overwrite() {
  char text[48];
  std::snprintf(text, sizeof text, "User Code is currently %X%X%X%X. Overwrite?",
                UserCode[0] & 0xFu, UserCode[1] & 0xFu, UserCode[2] & 0xFu, UserCode[3] & 0xFu);
  WindowHandle question = wn_make(WindowFramed, 5, 12, 40, 1, DialogAttr, DialogBorderAttr);
  wn_puts(question, 0, 0, text);
  KeyCode key = wait_key();
  wn_close(question);
  return is_yes(key);
}

void enter_user_code() {
  if (!ask_overwrite()) return;

  WindowHandle entry = wn_make(WindowFramed, 5, 12, 22, 1, DialogAttr, DialogBorderAttr);
  char line[LineSize];
  for (;;) {
    wn_puts(entry, 0, 0, "Enter User Code: ____");
    wn_locate(entry, 0, 17);
    line[0] = '\0';
    wn_gets(entry, line, LineSize, GetsAllowed, UserCodeDigits);
    // The line input takes nothing but hex digits, so the length is the
    // only thing left to check.
    if (line_length(line) == 4) break;
    if (!is_yes(error_box(6, 33, "Invalid input, try again?"))) {
      wn_close(entry);
      return;
    }
  }
  wn_close(entry);
  for (int k = 0; k < 4; ++k) UserCode[k] = static_cast<std::uint16_t>(ascii_hex_digit(line[k]));
  // A protected image sums its user ID.
  show_image_checksum();
}
