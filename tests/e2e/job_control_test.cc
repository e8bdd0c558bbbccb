// Job control in a real shell (bash -i in a pseudo-terminal): Ctrl-Z while
// the box is on stops the program only once the box is off, and `fg` goes on
// with the run; the full-screen program gives the terminal back around a stop
// and takes it again after `fg`.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <regex>
#include <string>

#include "e2e/box_trace.h"
#include "e2e/vterm_session.h"
#include "support/built_program.h"
#include "support/scratch_dir.h"

namespace {

const char StatusText[] =
    "Device:12C508  Osc:Internal RC   WDT:Disabled  Code Protect:OFF  MCLR:Internal";

SessionOptions shell(const ScratchDir& dir, const std::string& lpt1, const std::string& trace) {
  SessionOptions o;
  o.program = "/bin/bash";
  o.args = {"--norc", "--noprofile", "-i"};
  o.cwd = dir.dir();
  o.stderr_to_terminal = true;
  // The shell starts the pic8prog the other tests run, found as they find it.
  o.env = {{"PS1", "$ "},
           {"HISTFILE", "/dev/null"},
           {"PIC8PROG_LPT1", lpt1},
           {"PIC8PROG_TRACE", trace},
           {"PIC8PROG_BINARY", built_pic8prog()}};
  return o;
}

// Runs pic8prog with these arguments as a job of the shell; its process id,
// or -1.
pid_t start_job(VtermSession& s, const std::string& args) {
  s.send("sh -c 'echo PID=$$; exec \"$PIC8PROG_BINARY\" " + args + "'\r");
  // The echo of the command line shows "PID=$$" first.
  const std::regex said("PID=([0-9]+)");
  for (int i = 0; i < 400; ++i) {
    std::smatch m;
    std::string out = s.output();
    if (std::regex_search(out, m, said)) return static_cast<pid_t>(std::stoi(m[1]));
    s.settle(50);
  }
  return -1;
}

// The state letter of /proc/PID/stat: R, S, T (stopped), ...
char state_of(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
}

::testing::AssertionResult wait_until_stopped(VtermSession& s, pid_t pid) {
  for (int i = 0; i < 400; ++i) {
    if (state_of(pid) == 'T') return ::testing::AssertionSuccess();
    s.settle(50);
  }
  return ::testing::AssertionFailure() << "not stopped, state " << state_of(pid);
}

TEST(JobControl, CtrlZWhileTheBoxIsOnStopsOnlyOnceItIsOff) {
  ScratchDir dir;
  std::string trace = dir.path("trace.txt");
  std::string chip = dir.path("chip.txt");
  write_slow_words_obj(dir.path("prog.obj"));
  VtermSession s(shell(dir, slow_sim("file=" + chip), trace));
  ASSERT_TRUE(s.wait_for_text("$ "));
  pid_t pid = start_job(s, "program prog.obj");
  ASSERT_GT(pid, 0) << s.screen_dump();
  // The bar moves: the box is on, in the visit that programs the words
  // (the read that judges the chip comes first, with a bar of its own).
  ASSERT_TRUE(s.wait_for_text("programming [", -1, 20000));
  ASSERT_TRUE(s.wait_for_text("6/64 words"));  // the words that take pulses
  s.send("\x1a");
  ASSERT_TRUE(wait_until_stopped(s, pid));
  // Stopped with the box off, after the visit: every slow word is in the
  // chip, which the simulated box saves when the box goes off.
  Visits v = lpt1_visits(trace);
  EXPECT_TRUE(v.off_now) << "stopped with the box on";
  EXPECT_GE(v.ended, 3) << "stopped before the programming visit ended";
  std::string row = "030";
  for (int i = 0; i < 16; ++i) row += " 0AA";
  EXPECT_NE(ScratchDir::read_file(chip).find(row), std::string::npos);
  s.send("fg\r");
  EXPECT_TRUE(s.wait_for_text("programmed and verified 64 words", -1, 20000));
  s.send("echo EXIT=$?\r");
  EXPECT_TRUE(s.wait_for_text("EXIT=0"));
}

TEST(JobControl, TheScreenGivesTheTerminalBackAroundAStop) {
  ScratchDir dir;
  VtermSession s(shell(dir, "sim", ""));
  ASSERT_TRUE(s.wait_for_text("$ "));
  pid_t pid = start_job(s, "");
  ASSERT_GT(pid, 0) << s.screen_dump();
  ASSERT_TRUE(s.wait_for_text(StatusText, 49));
  // Ctrl-Z is a key on the screen; kill sends the stop.
  kill(pid, SIGTSTP);
  ASSERT_TRUE(wait_until_stopped(s, pid));
  ASSERT_TRUE(s.wait_for_text("Stopped"));
  EXPECT_FALSE(s.alt_screen()) << "the shell's screen must come back";
  s.send("fg\r");
  // The whole screen again, and raw keys: "f" opens the File pull-down.
  ASSERT_TRUE(s.wait_for_text(StatusText, 49));
  EXPECT_TRUE(s.alt_screen());
  s.send("f");
  ASSERT_TRUE(s.wait_for_text(" Load    ", 2));
  s.send("x");
  ASSERT_TRUE(s.wait_for_text("$ "));
  EXPECT_FALSE(s.alt_screen());
  s.send("echo EXIT=$?\r");
  EXPECT_TRUE(s.wait_for_text("EXIT=0"));
}

}  // namespace
