#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/vterm_session.h"
#include "support/scratch_dir.h"

namespace {

const char StatusText[] =
    "Device:12C508  Osc:Internal RC   WDT:Disabled  Code Protect:OFF  MCLR:Internal";

// The writes to the data register in a trace, in order.
std::vector<int> data_writes(const std::string& path) {
  std::vector<int> writes;
  std::ifstream in(path);
  std::string us, dir, port, byte;
  while (in >> us >> dir >> port >> byte)
    if (dir == "out" && port == "378") writes.push_back(std::stoi(byte, nullptr, 16));
  return writes;
}

struct Ending {
  const char* name;
  int sig;
};
void PrintTo(const Ending& e, std::ostream* os) { *os << "SIG" << e.name; }

class SignalWhileProgramming : public ::testing::TestWithParam<Ending> {};

// Whatever catchable signal ends the program while it programs, the box is
// switched off (0xFF written last, over a latch that had VDD on) and the
// terminal is given back, and the program ends by that very signal.
TEST_P(SignalWhileProgramming, SwitchesTheBoxOffAndGivesTheTerminalBack) {
  const int sig = GetParam().sig;
  ScratchDir dir;
  std::string trace = dir.path("trace.txt");
  // Locations that never take a word: each gets all its 24 attempts, so
  // programming lasts long enough (about 3 s) to be interrupted even on a
  // loaded machine, where the program, which never waits for the terminal
  // while the box is on, runs ahead of what the test has read. Sim
  // addresses are hex.
  constexpr int StuckWords = 128;
  std::string sim = "sim";
  for (int a = 0; a < StuckWords; ++a) {
    char item[16];
    std::snprintf(item, sizeof item, "%cstuck=%x", a == 0 ? ':' : ',', a);
    sim += item;
  }
  SessionOptions o;
  o.env = {{"PIC8PROG_LPT1", sim}, {"PIC8PROG_TRACE", trace}};
  VtermSession s(o);
  ASSERT_TRUE(s.wait_for_text(StatusText, 49));
  s.send("ep");
  ASSERT_TRUE(s.wait_for_text("EDIT page 0", 5));
  // Right stops at the end of a row: each row is typed, then the cursor
  // goes back to its start and down.
  std::string last_row = "070  ";
  for (int col = 0; col < 16; ++col) last_row += "   0";
  for (int line = 0; line < StuckWords / 16; ++line) {
    for (int col = 0; col < 16; ++col) s.send(col < 15 ? "000\x1b[C" : "000");
    for (int col = 0; col < 15; ++col) s.send(vt_keys::Left);
    s.send(vt_keys::Down);
  }
  ASSERT_TRUE(s.wait_for_text(last_row, 14));
  s.send(vt_keys::Esc);  // alone: told from a key sequence by the pause after it
  s.settle(100);
  s.send(vt_keys::Right);
  s.send(vt_keys::Right);
  ASSERT_TRUE(s.wait_for_text(" Blank check ", 2));
  s.send("p");
  ASSERT_TRUE(s.wait_for_text("PROGRAMMING"));
  // A stuck word's line stands for as long as the stuck words take: the box
  // is on, and stays on until Verify waits at its first "BAD".
  ASSERT_TRUE(s.wait_for_text(" 24 cycles", 7));
  s.send_signal(sig);
  ExitResult r = s.wait_exit();
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.status, 128 + sig);
  EXPECT_FALSE(s.alt_screen()) << "left on the alternate screen";
  EXPECT_TRUE(s.line_mode()) << "left in raw mode";
  EXPECT_TRUE(s.cursor_visible()) << "left with the cursor hidden";
  std::vector<int> writes = data_writes(trace);
  ASSERT_GE(writes.size(), 2u);
  EXPECT_EQ(writes.back(), 0xFF) << std::hex << writes.back();
  bool vpp_was_on = false;
  for (int w : writes) vpp_was_on = vpp_was_on || (w & 0x04) == 0;
  EXPECT_TRUE(vpp_was_on) << "the signal came before programming started";
  EXPECT_EQ(writes[writes.size() - 2] & 0x08, 0) << "the signal came while the box was off";
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalWhileProgramming,
                         ::testing::Values(Ending{"USR1", SIGUSR1}, Ending{"ALRM", SIGALRM},
                                           Ending{"PIPE", SIGPIPE}, Ending{"XFSZ", SIGXFSZ},
                                           Ending{"IO", SIGIO}, Ending{"RTMIN_3", SIGRTMIN + 3},
                                           Ending{"TERM", SIGTERM}),
                         [](const ::testing::TestParamInfo<Ending>& p) { return p.param.name; });

}  // namespace
