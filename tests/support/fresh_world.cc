// Every test of the program's folders starts in a fresh world, whatever the
// tests before it left and in whatever order they ran (--gtest_shuffle,
// --gtest_repeat): the device image and settings at their defaults, no
// window, menu or pop-up left open, the memory terminal without keys, no
// port attached and the timer at power-up, the current directory the one the test
// program started in and the drives found from it again, no fault waiting in
// the DOS calls.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>

#include "app/app_test_hooks.h"
#include "platform/dos/dos_test_hooks.h"
#include "platform/ports/ports_test_hooks.h"
#include "platform/terminal/terminal_test_hooks.h"
#include "platform/window/window_test_hooks.h"
#include "support/program_support.h"
#include "ui/ui_test_hooks.h"

namespace {

char StartDirectory[PATH_MAX];

class FreshWorld : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    ports_test_reset();
    reset_program_image();
    reset_menus();
    reset_dialogs();
    term_use_memory();
    wn_reset();
    // The current directory first: the system's drives are found from it.
    if (StartDirectory[0] != '\0' && chdir(StartDirectory) != 0) ADD_FAILURE() << StartDirectory;
    dos_test_reset();
  }
};

const bool Installed = [] {
  if (getcwd(StartDirectory, sizeof StartDirectory) == nullptr) StartDirectory[0] = '\0';
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshWorld);
  return true;
}();

}  // namespace
