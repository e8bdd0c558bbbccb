#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/device_image.h"
#include "platform/ports/ports_test_hooks.h"
#include "platform/terminal/terminal_test_hooks.h"
#include "platform/window/window.h"
#include "programmer/link.h"
#include "support/device_support.h"
#include "support/screen_support.h"
#include "ui/dialogs.h"
#include "ui/ui_test_hooks.h"

namespace {

// Some bits of the system control port that the link does not own, its
// gate closed.
constexpr std::uint8_t Port61 = 0xA4;

// The screen on LPT1, port 0x61 as the machine left it; the box, if any, is
// on the port the test names.
class PortDialogTest : public ::testing::Test {
 protected:
  void TearDown() override { device_teardown(); }
  void start(const std::vector<KeyCode>& script) {
    LptBase = Lpt1Base;
    reset_dialogs();
    ports_test_set_port61(Port61);
    device_clear_writes();
    start_screen(script);
  }
  bool missing_window_shown() { return screen_text(23, 21, 29) == "Can't find Programmer on LPT2"; }
};

const std::vector<KeyCode> ChooseLpt2 = {KeyDown, KeyEnter};

TEST_F(PortDialogTest, Lpt2WithABoxSetsTheTimerUpAgain) {
  device_setup("", 2);
  start(ChooseLpt2);
  choose_parallel_port();
  EXPECT_EQ(LptBase, Lpt2Base);
  EXPECT_EQ(term_keys_left(), 0u);
  EXPECT_FALSE(missing_window_shown());
  EXPECT_EQ(ports_test_port61(), Port61);
  // The check switches VDD on and off; then the box is switched off once
  // more, VPP and VDD.
  EXPECT_EQ(device_lpt_writes(), (std::vector<std::uint8_t>{0xF7, 0xFF, 0xFF, 0xFF}));
}

TEST_F(PortDialogTest, Lpt2WithoutABoxShowsTheMissingProgrammerWindow) {
  device_setup("", 1);
  start(ChooseLpt2);
  EXPECT_THROW(choose_parallel_port(), KeysExhausted);
  EXPECT_TRUE(missing_window_shown()) << screen_dump(20, 14);
  EXPECT_EQ(LptBase, Lpt2Base);

  start({KeyDown, KeyEnter, key_for_char(' ')});
  choose_parallel_port();
  EXPECT_EQ(LptBase, Lpt2Base);
  EXPECT_EQ(term_keys_left(), 0u);
  EXPECT_FALSE(missing_window_shown());
  EXPECT_EQ(ports_test_port61(), Port61);
}

TEST_F(PortDialogTest, EscChangesNothing) {
  device_setup("", 2);
  start({KeyDown, KeyEsc});
  choose_parallel_port();
  EXPECT_EQ(LptBase, Lpt1Base);
  EXPECT_EQ(ports_test_port61(), Port61);
  EXPECT_TRUE(device_lpt_writes().empty());
}

}  // namespace
