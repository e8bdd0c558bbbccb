// pic8prog ports --test, the built binary at a terminal on the simulated box
// with an empty socket: the keys a user presses, the table at the end, and
// the box off however the test ends.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/box_trace.h"
#include "e2e/vterm_session.h"
#include "support/scratch_dir.h"

namespace {

class PortTest : public ::testing::Test {
 protected:
  SessionOptions options() {
    SessionOptions o;
    o.args = {"ports", "--test"};
    o.env = {{"PIC8PROG_LPT1", "sim:nochip"}, {"PIC8PROG_TRACE", trace_}};
    return o;
  }
  ScratchDir dir_;
  std::string trace_ = dir_.path("trace.txt");
};

TEST_F(PortTest, AUserWalksTheLinesAndGetsTheTable) {
  VtermSession s(options());
  ASSERT_EQ(s.start_error(), "");
  ASSERT_TRUE(s.wait_for_text("Enter when it is empty, q to stop."));
  s.send(vt_keys::Enter);
  ASSERT_TRUE(s.wait_for_text("VDD on: socket pin 1 (VDD) should read about 5 V."));
  ASSERT_TRUE(s.wait_for_text("now: sense high, data in high"));
  s.send(vt_keys::Enter);
  ASSERT_TRUE(s.wait_for_text("VPP on: socket pin 4 (MCLR) should read about 13 V."));
  s.send("n");
  ASSERT_TRUE(s.wait_for_text("clock on:"));
  s.send(vt_keys::Enter);
  ASSERT_TRUE(s.wait_for_text("data out on:"));
  s.send(vt_keys::Enter);
  ExitResult r = s.wait_exit();
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.status, 3) << "a line not seen";
  EXPECT_EQ(r.stderr_text, "");
  for (const char* row : {"  VDD       1 (VDD)  about 5 V     yes        sense high, data in high",
                          "  VPP       4 (MCLR) about 13 V    no         sense low",
                          "  clock     6 (GP1)  about 5 V     yes        sense low",
                          "  data out  7 (GP0)  about 5 V     yes        sense low, data in low "
                          "then high"})
    EXPECT_TRUE(s.wait_for_text(row, -1, 0)) << row;
  EXPECT_TRUE(s.wait_for_text("VPP not seen at socket pin 4 (MCLR)", -1, 0));
  EXPECT_TRUE(s.line_mode()) << "left in raw mode";
  std::vector<int> writes = lpt1_data_writes(trace_);
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(writes.back(), 0xFF);
  for (int w : writes)
    EXPECT_FALSE((w & 0x0C) == 0) << "VDD and VPP on together: " << std::hex << w;
}

// A signal while VPP is on: the exit guard switches the box off and gives
// the terminal its modes back.
TEST_F(PortTest, ASignalWhileALineIsOnSwitchesTheBoxOff) {
  VtermSession s(options());
  ASSERT_TRUE(s.wait_for_text("Enter when it is empty, q to stop."));
  s.send(vt_keys::Enter);
  ASSERT_TRUE(s.wait_for_text("now: sense high"));
  s.send(vt_keys::Enter);
  ASSERT_TRUE(s.wait_for_text("VPP on:"));
  ASSERT_TRUE(s.wait_for_text("now: sense low"));
  s.send_signal(SIGTERM);
  ExitResult r = s.wait_exit();
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.status, 128 + SIGTERM);
  EXPECT_TRUE(s.line_mode()) << "left in raw mode";
  std::vector<int> writes = lpt1_data_writes(trace_);
  // VPP alone on (0xFB), then the guard: VPP off (its write of 0xFF with
  // VPP's bit set, VDD already off), then everything off.
  ASSERT_GE(writes.size(), 3u);
  EXPECT_EQ(writes.back(), 0xFF);
  EXPECT_EQ(writes[writes.size() - 3], 0xFB) << "the signal came while VPP was off";
}

TEST_F(PortTest, WithoutATerminalItEndsWithStatus2) {
  ExitResult r = run_without_terminal(10000, options());
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.stderr_text.find("pic8prog: ports --test walks through the box with you at a "
                               "terminal"),
            std::string::npos)
      << r.stderr_text;
  for (int w : lpt1_data_writes(trace_)) EXPECT_EQ(w, 0xFF) << "a line was switched on";
}

}  // namespace
