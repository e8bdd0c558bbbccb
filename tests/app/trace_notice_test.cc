// A trace that stops because its file cannot take more (here /dev/full, a
// disk that is always full) is told once, after the command during which it
// stopped; the command itself runs to its end.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/command_loop.h"
#include "app/menus.h"
#include "app/startup.h"
#include "model/device_image.h"
#include "platform/ports/ports.h"
#include "platform/ports/ports_test_hooks.h"
#include "platform/terminal/terminal_test_hooks.h"
#include "support/screen_support.h"
#include "support/startup_support.h"

namespace {

const char Notice[] = "Trace stopped: /dev/full: No space left on device";

class TraceNoticeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fresh_program("sim", "none", "/dev/full");
    start_screen();
  }
  void TearDown() override {
    ports_close();
    unsetenv("PIC8PROG_TRACE");
  }
  void run_until_keys_end(const std::vector<KeyCode>& script) {
    ASSERT_EQ(start_up(), 0);
    EXPECT_EQ(run_loop_until_keys_end(script), 0) << "the loop ended before the keys ran out";
  }
};

TEST_F(TraceNoticeTest, ShownAsAnErrorBoxAfterTheCommand) {
  run_until_keys_end(keys("pb\r"));  // Program, Blank check, its box closed
  EXPECT_EQ(screen_text(11, 11, 49), Notice) << screen_dump(9, 4);
  EXPECT_EQ(attr_at(11, 11), 0x47);
}

TEST_F(TraceNoticeTest, ShownOnlyOnce) {
  // The notice closed, then Blank check again and its box closed: a second
  // notice would wait for a key, still on the screen when the keys run out.
  run_until_keys_end(keys("pb\r\rb\r"));
  for (int row = 0; row < 50; ++row)
    EXPECT_EQ(screen_line(row).find("Trace stopped"), std::string::npos) << screen_dump(row, 1);
}

}  // namespace
