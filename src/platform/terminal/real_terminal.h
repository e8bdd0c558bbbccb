#pragma once
#include <curses.h>

#include <csignal>
#include <cstdint>
#include <string>

#include "platform/keys.h"
#include "platform/terminal/key_parser.h"

// State of the real terminal while it is open (between video_50_rows and
// video_default_mode), shared by its set-up, screen and keyboard files.
struct RealTerminalState {
  bool active = false;
  int in_fd = -1;
  int out_fd = -1;
  int tty_fd = -1;  // /dev/tty, opened when standard input or output is no terminal
  SCREEN* screen = nullptr;
  FILE* in_file = nullptr;
  FILE* out_file = nullptr;
  int colours = 0;   // 16, 8, or 0 for a terminal without colour pairs enough or NO_COLOR
  bool utf8 = true;  // the locale's character set is UTF-8: cells go out as Unicode
  int wake_pipe[2] = {-1, -1};  // written by the SIGWINCH handler, so a key wait wakes
  bool repaint_all = true;
  int cursor_shown = -1;  // curs_set state last sent, -1 before the first
  std::int64_t last_refresh_us = 0;
  KeyParser parser;
  std::int64_t last_byte_us = 0;
  // Output of curses that the terminal did not take while a box was on, and
  // that could not be kept: the next refresh with the box off sends it all.
  bool output_lost = false;
};

extern RealTerminalState Real;
extern volatile std::sig_atomic_t ResizePending;

std::int64_t monotonic_us();

// Whether the terminal named by TERM can place its cursor (cup); otherwise
// false with the reason for standard error.
bool terminal_can_address(int fd, std::string* why);
// The reason given for a TERM that curses does not know.
std::string cannot_use_terminal_text();

void real_screen_start();

// Curses' output while a box is on (real_output.cc). curses_fd is the
// descriptor curses writes to. begin_update comes before the curses calls of
// a refresh that write, and false means that they must wait for the box to go
// off; end_update after them.
void real_output_open(int curses_fd);
void real_output_close();
bool real_output_begin_update();
void real_output_end_update();
void real_refresh();
void real_refresh_due();
KeyCode real_read_key();
bool real_key_waiting();
