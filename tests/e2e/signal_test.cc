#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "e2e/vterm_session.h"

namespace {

const char StatusText[] = "Device:12C508  Osc:Internal RC   WDT:Disabled  Code Protect:OFF  MCLR:Internal";

// The byte of the last write to the data register in a trace, and whether
// any write before it had VPP on.
struct TraceEnd {
  int last_data = -1;
  bool vpp_was_on = false;
};

TraceEnd read_trace(const std::string& path) {
  TraceEnd t;
  std::ifstream in(path);
  std::string us, dir, port, byte;
  while (in >> us >> dir >> port >> byte) {
    if (dir != "out" || port != "378") continue;
    t.last_data = std::stoi(byte, nullptr, 16);
    if ((t.last_data & 0x04) == 0) t.vpp_was_on = true;
  }
  return t;
}

TEST(Signals, SigtermWhileProgrammingSwitchesTheBoxOffAndGivesTheTerminalBack) {
  char dir[] = "/tmp/pic8prog-signal-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string trace = std::string(dir) + "/trace.txt";
  // Sixteen locations that never take a word: each gets all its attempts, so
  // programming lasts long enough to be interrupted.
  std::string sim = "sim";
  for (int a = 0; a < 16; ++a) sim += (a == 0 ? ":" : ",") + std::string("stuck=") + std::to_string(a);
  SessionOptions o;
  o.env = {{"PIC8PROG_LPT1", sim}, {"PIC8PROG_TRACE", trace}};
  VtermSession s(o);
  ASSERT_TRUE(s.wait_for_text(StatusText, 49));
  s.send("ep");
  ASSERT_TRUE(s.wait_for_text("EDIT page 0", 5));
  for (int a = 0; a < 16; ++a) s.send("000\x1b[C");
  s.settle(50);
  s.send(vt_keys::Esc);  // alone: told from a key sequence by the pause after it
  s.settle(100);
  s.send(vt_keys::Right);
  s.send(vt_keys::Right);
  ASSERT_TRUE(s.wait_for_text(" Blank check ", 2));
  s.send("p");
  ASSERT_TRUE(s.wait_for_text("PROGRAMMING"));
  s.settle(100);
  s.send_signal(SIGTERM);
  ExitResult r = s.wait_exit();
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.status, 128 + SIGTERM);
  EXPECT_FALSE(s.alt_screen());
  EXPECT_TRUE(s.line_mode());
  TraceEnd t = read_trace(trace);
  EXPECT_TRUE(t.vpp_was_on) << "the signal came before programming started";
  EXPECT_EQ(t.last_data & 0x0C, 0x0C) << std::hex << t.last_data;
  unlink(trace.c_str());
  rmdir(dir);
}

}  // namespace
