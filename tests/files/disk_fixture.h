#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/attributes.h"
#include "ui/status.h"
#include "app/critical_error.h"
#include "ui/file_commands.h"
#include "model/device_image.h"
#include "platform/dos/dos.h"
#include "platform/terminal/terminal_test_hooks.h"
#include "platform/window/window.h"
#include "support/program_support.h"
#include "support/screen_support.h"

// The file commands' world: a scratch tree with drive C: at root/c and D: at
// root/d (a short root, so the directory fits a 14-column title), the device
// image at its defaults, the critical-error handler installed and the screen
// started with no keys.
class DiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    root_ = name;
    std::filesystem::create_directory(c());
    std::filesystem::create_directory(d());
    dos_use_drive_table({{3, c()}, {4, d()}});
    dos_set_critical_hook(critical_error_handler);
    dos_clear_injected_error();
    reset_device_image();
    DialogAttr = 0x70;
    DialogBorderAttr = 0x70;
    CurrentFile.clear();
    FileTypePopup.open = 0;
    start();
  }
  void TearDown() override {
    StatusLine = NoWindow;
    dos_clear_injected_error();
    chdir("/");
    std::filesystem::remove_all(root_);
  }

  // A fresh screen with the status line that the HEX reader redraws; the
  // windows of an earlier screen, the memory view among them, are gone.
  static void start(const std::vector<KeyCode>& script = {}) {
    start_screen(script);
    MemoryView = NoWindow;
    open_status_line();
  }

  std::string c(const std::string& rel = "") const { return root_ + "/c" + (rel.empty() ? "" : "/" + rel); }
  std::string d(const std::string& rel = "") const { return root_ + "/d" + (rel.empty() ? "" : "/" + rel); }

  static void write_file(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static std::vector<std::string> listing(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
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

  std::string root_;
};
