// Start-up and Setup -> Parallel Port on two ppdev ports (a double of the
// kernel's ppdev driver): LPT1 is taken by start-up's detection, LPT2 only
// once it is chosen, and each is let go at exit.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/command_loop.h"
#include "app/menus.h"
#include "app/startup.h"
#include "model/device_image.h"
#include "platform/ports/ports.h"
#include "platform/ports/ports_test_hooks.h"
#include "platform/terminal/terminal_test_hooks.h"
#include "support/ppdev_double.h"
#include "support/screen_support.h"
#include "support/startup_support.h"

namespace {

using Events = std::vector<std::string>;

class PpdevStartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The defaults, and both nodes exist.
    fresh_program(nullptr, nullptr, nullptr);
    ppdev_double_clear();
    ppdev_double_install();
    lpt1 = &ppdev_double_add("/dev/parport0");
    lpt2 = &ppdev_double_add("/dev/parport1");
    start_screen();
  }
  void TearDown() override {
    ports_close();
    EXPECT_EQ(ppdev_double_open_files(), 0);
    EXPECT_TRUE(ppdev_double_broken_rules().empty()) << ppdev_double_broken_rules()[0];
    ports_test_reset();
    ppdev_double_clear();
  }
  PpdevNode* lpt1 = nullptr;
  PpdevNode* lpt2 = nullptr;
};

TEST_F(PpdevStartupTest, Lpt2IsClaimedOnlyWhenChosenAndBothAreLetGoAtExit) {
  ASSERT_EQ(start_up(), 0);
  EXPECT_EQ(screen_text(34, 18, 33), "LPT1: parallel port /dev/parport0");
  EXPECT_EQ(Events(lpt1->events.begin(), lpt1->events.begin() + 3),
            (Events{"open", "PPEXCL", "PPCLAIM"}));
  EXPECT_TRUE(lpt2->events.empty()) << lpt2->events[0];

  // Setup -> Parallel Port -> LPT2: checked for the box at once.
  term_push_keys({key_for_char('s'), key_for_char('p'), KeyDown, KeyEnter});
  EXPECT_THROW(command_loop(), KeysExhausted);
  EXPECT_EQ(LptBase, Lpt2Base);
  EXPECT_EQ(Events(lpt2->events.begin(), lpt2->events.begin() + 3),
            (Events{"open", "PPEXCL", "PPCLAIM"}));

  ports_close();
  for (PpdevNode* node : {lpt1, lpt2}) {
    ASSERT_GE(node->events.size(), 3u);
    EXPECT_EQ(Events(node->events.end() - 3, node->events.end()),
              (Events{"PPWDATA FF", "PPRELEASE", "close"}))
        << node->path;
  }
}

TEST_F(PpdevStartupTest, APortHeldByLpIsNamedOnTheTitleWindow) {
  lpt1->lp_holds_port = true;
  term_push_keys({});
  // No box answers on a port that could not be had.
  EXPECT_THROW(start_up(), KeysExhausted);
  EXPECT_EQ(screen_text(23, 21, 29), "Can't find Programmer on LPT1");
  EXPECT_EQ(screen_text(34, 18, 46), "LPT1: /dev/parport0 is held by another driver,");
  EXPECT_EQ(ports_lpt_notice(1),
            "LPT1: /dev/parport0 is held by another driver, the printer driver lp: "
            "sudo rmmod lp (or blacklist lp)");
  EXPECT_TRUE(lpt2->events.empty()) << lpt2->events[0];
}

}  // namespace
