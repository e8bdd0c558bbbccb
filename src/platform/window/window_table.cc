#include "platform/window/window_table.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/terminal/terminal.h"

Window Windows[MaxWindows];
int StackOrder[MaxWindows];
int StackSize = 0;
Cell BottomLayer[ScreenRows][ScreenCols];
int FrameStyle = 0;

int NextSlot = 0;

// A handle is slot + 1 plus the slot's generation times the table size, so a
// handle stays bad after its window closes until the same slot has been
// opened some million times again.
constexpr int MaxGeneration = INT_MAX / MaxWindows - 1;

WindowHandle handle_of(int slot) { return Windows[slot].generation * MaxWindows + slot + 1; }

int take_slot() {
  for (int i = 0; i < MaxWindows; ++i) {
    int slot = (NextSlot + i) % MaxWindows;
    if (!Windows[slot].used) {
      NextSlot = (slot + 1) % MaxWindows;
      Window& win = Windows[slot];
      win.generation = win.generation >= MaxGeneration ? 1 : win.generation + 1;
      return slot;
    }
  }
  return -1;
}

Window* find_window(WindowHandle w) {
  if (w <= 0) {
    return nullptr;
  }
  int slot = (w - 1) % MaxWindows;
  Window& win = Windows[slot];
  if (!win.used || handle_of(slot) != w) {
    return nullptr;
  }
  return &win;
}

[[noreturn]] void bad_handle(const char* operation) {
  wn_cls(7);
  video_default_mode();
  std::printf("%s called with a bad handle!!\n", operation);
  std::fflush(stdout);
  std::exit(1);
}

Window& window_for(WindowHandle w, const char* operation) {
  Window* win = find_window(w);
  if (win == nullptr) {
    bad_handle(operation);
  }
  return *win;
}
