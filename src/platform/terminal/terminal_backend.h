#pragma once
#include <string>

#include "platform/keys.h"

// The terminal calls of terminal.h go to one of two backends, chosen at run
// time: the real terminal (the default) or the memory terminal of the tests
// (terminal_test_hooks.h).
struct TerminalBackend {
  int (*video_50_rows)(std::string* why);
  void (*video_default_mode)();
  void (*refresh)();
  void (*refresh_due)();
  KeyCode (*read_key)();
  bool (*key_waiting)();
  void (*bell)();
};

extern const TerminalBackend RealTerminal;
extern const TerminalBackend* ActiveTerminal;
