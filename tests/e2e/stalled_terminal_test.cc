// A terminal that takes no output (Ctrl-S, or a reader that stopped reading)
// must never hold the program in a write while the box is on: the device
// operation goes on to its end with the box switched off, and what could not
// be shown then waits, with the box off, until the terminal takes it.
#include <gtest/gtest.h>

#include <string>

#include "e2e/box_trace.h"
#include "e2e/vterm_session.h"
#include "support/scratch_dir.h"

namespace {

// Waits (bounded) until the trace shows `ended` visits ended and the box off,
// taking in the terminal meanwhile.
::testing::AssertionResult wait_for_visits(VtermSession& s, const std::string& trace, int ended) {
  for (int i = 0; i < 400; ++i) {
    Visits v = lpt1_visits(trace);
    if (v.ended >= ended && v.off_now) return ::testing::AssertionSuccess();
    s.settle(50);
  }
  Visits v = lpt1_visits(trace);
  return ::testing::AssertionFailure()
         << "the trace shows " << v.ended << " visits ended, the box " << (v.off_now ? "off" : "on")
         << ", not " << ended << " and off";
}

TEST(StalledTerminal, TheCommandLineProgramsOnWhileItsProgressCannotBeShown) {
  ScratchDir dir;
  std::string trace = dir.path("trace.txt");
  write_slow_words_obj(dir.path("prog.obj"));
  SessionOptions o;
  o.cwd = dir.dir();
  o.args = {"program", "prog.obj"};
  o.stderr_to_terminal = true;  // the progress bar
  o.env = {{"PIC8PROG_LPT1", slow_sim("file=" + dir.path("chip.txt"))}, {"PIC8PROG_TRACE", trace}};
  VtermSession s(o);
  // The bar moves: the box is on, programming the first words.
  // (The bar of the read before it counts the same words: it waits for
  // programming's own bar first.)
  ASSERT_TRUE(s.wait_for_text("programming ["));
  ASSERT_TRUE(s.wait_for_text("6/64 words"));  // the words that take pulses
  s.stop_output(true);
  // Detection, then the programming visit: it ends, the box off, while the
  // bar still cannot be written.
  EXPECT_TRUE(wait_for_visits(s, trace, 2));
  EXPECT_TRUE(s.running()) << "the progress was written past a stopped terminal";
  s.stop_output(false);
  ExitResult r = s.wait_exit(20000);
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.status, 0) << s.screen_dump();
  EXPECT_TRUE(s.wait_for_text("programmed and verified 64 words"));
}

// The full-screen program in raw mode takes Ctrl-S as a key; a terminal can
// still stop taking its output (a stalled reader, a paused multiplexer).
TEST(StalledTerminal, TheScreenProgramsOnWhileTheTerminalTakesNothing) {
  ScratchDir dir;
  std::string trace = dir.path("trace.txt");
  SessionOptions o;
  o.env = {{"PIC8PROG_LPT1", slow_sim("")}, {"PIC8PROG_TRACE", trace}};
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
  // A lone Esc is told from a key sequence only by the pause after it: the
  // next keys wait until the Edit pull-down's frame is whole again.
  s.send(vt_keys::Esc);
  ASSERT_TRUE(s.wait_for_text("└────────────────┘", 5));
  s.send(vt_keys::Right);
  s.send(vt_keys::Right);
  ASSERT_TRUE(s.wait_for_text(" Blank check ", 2));
  int before = lpt1_visits(trace).ended;  // start-up's look for the box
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
