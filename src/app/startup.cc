#include "app/startup.h"

#include <cstdio>
#include <string>

#include "app/command_loop.h"
#include "app/critical_error.h"
#include "app/menus.h"
#include "model/device_image.h"
#include "model/devices.h"
#include "platform/dos/dos.h"
#include "platform/exit/exit_guard.h"
#include "platform/ports/ports.h"
#include "platform/terminal/terminal.h"
#include "programmer/engine.h"
#include "ui/attributes.h"
#include "ui/device_screen.h"
#include "ui/memory_view.h"
#include "ui/screen_link.h"
#include "ui/status.h"

WindowHandle BackgroundWindow = NoWindow;
WindowHandle TitleWindow = NoWindow;

// 41 single-line rule characters under the title, and four under "NOTE".
#define RULE4 "\xC4\xC4\xC4\xC4"
#define RULE41 RULE4 RULE4 RULE4 RULE4 RULE4 RULE4 RULE4 RULE4 RULE4 RULE4 "\xC4"

// The free notice line of the title window says what LPT1 is. A long notice
// (a device path and what to do about it) is broken at blanks over the rows
// below it rather than cut at the frame.
static void write_notice(const std::string& text) {
  constexpr int FirstRow = 25, Col = 7, Width = 55 - Col - 1, LastRow = 29;
  std::size_t start = 0;
  for (int row = FirstRow; row <= LastRow && start < text.size(); ++row) {
    std::size_t len = text.size() - start;
    if (len > Width) {
      std::size_t cut = text.rfind(' ', start + Width);
      len = (cut == std::string::npos || cut <= start) ? Width : cut - start;
    }
    wn_puts(TitleWindow, row, Col, text.substr(start, len).c_str());
    start += len;
    while (start < text.size() && text[start] == ' ') ++start;
  }
}

static void open_title_window() {
  TitleWindow = wn_make(WindowFramed, 8, 10, 55, 30, DialogAttr, DialogBorderAttr);
  wn_puts(TitleWindow, 5, 7, "PIC 8-PIN MICROCONTROLLER PROGRAMMER V1.4");
  wn_puts(TitleWindow, 6, 7, RULE41);
  wn_puts(TitleWindow, 9, 7, "Devices currently supported:");
  int row = 9;
  for (const DeviceFacts& d : Devices)
    if (is_layout_row(d)) wn_puts(TitleWindow, row++, 36, d.name);
  wn_puts(TitleWindow, 15, 7, "NOTE:  Ensure that neither LED is lit");
  wn_puts(TitleWindow, 16, 7, RULE4 "   before placing a device in the");
  wn_puts(TitleWindow, 17, 14, "socket.");
  std::string notice = ports_lpt_notice(1);
  std::string trace = ports_trace_problem();
  if (!trace.empty()) notice += ". " + trace;
  write_notice(notice);
}

int start_up() {
  exit_guard_install();
  dos_set_critical_hook(critical_error_handler);
  StartDrive = dos_get_drive();
  video_default_mode();
  std::string why;
  if (video_50_rows(&why) != 0) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return -1;
  }
  wn_screen(50, 80);
  wn_cls(7);
  wn_frame(1);
  ports_open_from_environment();
  // The first write to the port, 0xFF, takes it (a ppdev node is claimed),
  // so that the title window's notice tells the outcome.
  switch_box_off(screen_link());
  for (auto& w : CodeBuffer) w = ErasedWord;
  BackgroundWindow = wn_make(WindowPlain, 0, 0, 80, 49, wn_colour(1, 7, 0, 8), 7);
  StatusLine = wn_make(WindowPlain, 49, 0, 80, 1, wn_colour(4, 7, 0, 0), wn_colour(4, 0, 0, 0));
  show_status();
  DialogAttr = wn_colour(7, 0, 0, 0);
  DialogBorderAttr = wn_colour(7, 0, 0, 0);
  MenuHotAttr = wn_colour(7, 7, 0, 8);
  open_title_window();
  find_programmer();
  wn_barmenu(WindowPlain, 0, 0, 80, 1, DialogAttr, DialogBorderAttr, MenuHotAttr, &MenuBar, 0);
  return 0;
}

void exit_sequence() {
  wn_barclose(&MenuBar);
  wn_close(BackgroundWindow);
  wn_close(StatusLine);
  if (MemoryView != NoWindow) wn_close(MemoryView);
  wn_finish();
  dos_set_drive(StartDrive);
  video_default_mode();
}

int run_program() {
  if (start_up() != 0) return 255;
  int result;
  while ((result = command_loop()) == 0) {
  }
  exit_sequence();
  if (result < 0) {
    std::fprintf(stderr, "pic8prog: the menu bar cannot be shown on this screen\n");
    return 1;
  }
  return 0;
}
