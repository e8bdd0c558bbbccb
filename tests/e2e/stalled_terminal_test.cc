// A terminal that takes no output (Ctrl-S, or a reader that stopped reading)
// must never hold the program in a write while the box is on: the device
// operation goes on to its end with the box switched off, and what could not
// be shown then waits, with the box off, until the terminal takes it.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/vterm_session.h"
#include "support/scratch_dir.h"

namespace {

// The writes to LPT1's data register in a trace, in order.
std::vector<int> data_writes(const std::string& path) {
  std::vector<int> writes;
  std::ifstream in(path);
  std::string us, dir, port, byte;
  while (in >> us >> dir >> port >> byte)
    if (dir == "out" && port == "378") writes.push_back(std::stoi(byte, nullptr, 16));
  return writes;
}

// How often the trace shows VDD switched off, and whether it is off at its
// end. The trace is written out at every such write.
struct Visits {
  int ended = 0;
  bool off_now = true;
};
Visits visits(const std::string& trace) {
  Visits v;
  bool on = false;
  for (int w : data_writes(trace)) {
    bool vdd = (w & 0x08) == 0;
    if (on && !vdd) ++v.ended;
    on = vdd;
  }
  v.off_now = !on;
  return v;
}

// Waits (bounded) until the trace shows `ended` visits ended and the box off,
// taking in the terminal meanwhile.
::testing::AssertionResult wait_for_visits(VtermSession& s, const std::string& trace, int ended) {
  for (int i = 0; i < 400; ++i) {
    Visits v = visits(trace);
    if (v.ended >= ended && v.off_now) return ::testing::AssertionSuccess();
    s.settle(50);
  }
  Visits v = visits(trace);
  return ::testing::AssertionFailure()
         << "the trace shows " << v.ended << " visits ended, the box " << (v.off_now ? "off" : "on")
         << ", not " << ended << " and off";
}

// Sim options for 64 words that each take 20 pulses: about 1.7 s of
// programming in one visit.
std::string slow_words(const std::string& options) {
  std::string sim = "sim:" + options;
  for (int a = 0; a < 64; ++a) {
    char item[24];
    std::snprintf(item, sizeof item, ",pulses=%x:20", a);
    sim += item;
  }
  return sim;
}

TEST(StalledTerminal, TheCommandLineProgramsOnWhileItsProgressCannotBeShown) {
  ScratchDir dir;
  std::string trace = dir.path("trace.txt");
  {
    std::ofstream obj(dir.path("prog.obj"), std::ios::binary);
    for (int a = 0; a < 64; ++a) obj << '\xAA' << '\x00';
  }
  SessionOptions o;
  o.cwd = dir.dir();
  o.args = {"program", "prog.obj"};
  o.stderr_to_terminal = true;  // the progress bar
  o.env = {{"PIC8PROG_LPT1", slow_words("file=" + dir.path("chip.txt"))},
           {"PIC8PROG_TRACE", trace}};
  VtermSession s(o);
  // The bar moves: the box is on, programming the first words.
  ASSERT_TRUE(s.wait_for_text("6/512 words"));
  s.stop_output(true);
  // Detection, then the programming visit: it ends, the box off, while the
  // bar still cannot be written.
  EXPECT_TRUE(wait_for_visits(s, trace, 2));
  EXPECT_TRUE(s.running()) << "the progress was written past a stopped terminal";
  s.stop_output(false);
  ExitResult r = s.wait_exit(20000);
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.status, 0) << s.screen_dump();
  EXPECT_TRUE(s.wait_for_text("programmed and verified 512 words"));
}

// The full-screen program in raw mode takes Ctrl-S as a key; a terminal can
// still stop taking its output (a stalled reader, a paused multiplexer).
TEST(StalledTerminal, TheScreenProgramsOnWhileTheTerminalTakesNothing) {
  ScratchDir dir;
  std::string trace = dir.path("trace.txt");
  SessionOptions o;
  o.env = {{"PIC8PROG_LPT1", slow_words("")}, {"PIC8PROG_TRACE", trace}};
  VtermSession s(o);
  ASSERT_TRUE(s.wait_for_text("Device:12C508", 49));
  s.send("ep");  // Edit -> Program Memory: words 0x000-0x03F to program
  ASSERT_TRUE(s.wait_for_text("EDIT page 0", 5));
  std::string row = "030  ";
  for (int col = 0; col < 16; ++col) row += "  aa";
  for (int line = 0; line < 4; ++line) {
    for (int col = 0; col < 16; ++col) s.send(col < 15 ? "0aa\x1b[C" : "0aa");
    for (int col = 0; col < 15; ++col) s.send(vt_keys::Left);
    s.send(vt_keys::Down);
  }
  ASSERT_TRUE(s.wait_for_text(row, 10));
  s.send(vt_keys::Esc);  // alone: told from a key sequence by the pause after it
  s.settle(100);
  s.send(vt_keys::Right);
  s.send(vt_keys::Right);
  ASSERT_TRUE(s.wait_for_text(" Blank check ", 2));
  int before = visits(trace).ended;  // start-up's look for the box
  s.send("p");
  ASSERT_TRUE(s.wait_for_text(" 60 cycles"));  // 20 pulses and 40 more: the box is on
  s.stop_output(true);
  // Program's look for the box, then its programming visit.
  EXPECT_TRUE(wait_for_visits(s, trace, before + 2));
  EXPECT_TRUE(s.running()) << "the screen was written past a stopped terminal";
  s.stop_output(false);
  ASSERT_TRUE(s.wait_for_text("Done, Hit any key", -1, 20000));
  s.send(vt_keys::Enter);
  ASSERT_TRUE(s.wait_for_no_text("VERIFYING"));
  exit_by_file_exit(s, vt_keys::Right);
}

}  // namespace
