#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/app_test_hooks.h"
#include "app/critical_error.h"
#include "model/device_image.h"
#include "model/model_test_hooks.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_test_hooks.h"
#include "platform/terminal/terminal_test_hooks.h"
#include "platform/window/window.h"
#include "support/program_support.h"
#include "support/scratch_tree.h"
#include "support/screen_support.h"
#include "ui/attributes.h"
#include "ui/dialogs.h"
#include "ui/file_commands.h"
#include "ui/memory_view.h"
#include "ui/status.h"
#include "ui/ui_test_hooks.h"

// The file commands' world: a scratch tree with drives C: and D:, the device
// image at its defaults, the critical-error handler installed, no injected
// fault or call hook, and the screen started with no keys.
class DiskTest : public ::testing::Test, protected ScratchTree {
 protected:
  void SetUp() override {
    dos_set_critical_hook(critical_error_handler);
    dos_clear_injected_error();
    dos_set_call_hook(nullptr);
    reset_device_image();
    DialogAttr = 0x70;
    DialogBorderAttr = 0x70;
    CurrentFile.clear();
    reset_dialogs();
    start();
  }
  void TearDown() override {
    StatusLine = NoWindow;
    dos_clear_injected_error();
    dos_set_call_hook(nullptr);
    dos_discard_open_files();
  }

  // A fresh screen with the status line that the HEX reader redraws; the
  // windows of an earlier screen, the memory view among them, are gone.
  static void start(const std::vector<KeyCode>& script = {}) {
    start_screen(script);
    MemoryView = NoWindow;
    open_status_line();
  }

  // Runs a command whose key script runs out while it waits (a message box,
  // a pop-up): the screen then shows what it waited on.
  static void run_until_waiting(const std::function<void()>& command) {
    EXPECT_THROW(command(), KeysExhausted);
  }
  // The text of a one-line box whose frame corner is at (row, col).
  static std::string box_text(int row, int col, std::size_t len) {
    return screen_text(row + 1, col + 1, static_cast<int>(len));
  }
};
