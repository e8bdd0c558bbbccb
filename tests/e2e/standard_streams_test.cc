// Started with standard streams closed, the program must not hand their
// numbers to what it opens: a ppdev node as fd 2 would get every message on
// the box's data lines. The trace stands for the port here: whatever number
// it gets, nothing but trace lines may land in it.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "e2e/vterm_session.h"
#include "support/scratch_dir.h"

namespace {

TEST(ClosedStandardStreams, WhatTheProgramSaysNeverLandsInAFileItOpened) {
  struct Case {
    std::vector<int> closed;
    std::vector<std::string> args;  // a command that writes to each open stream
  };
  const Case cases[] = {
      {{2}, {"blank"}},  // progress and the summary on standard error
      {{1}, {"ports"}},  // the list of ports on standard output
      {{0, 1, 2}, {"blank"}},
  };
  const std::regex trace_line("[0-9]+ (out|in) [0-9a-f]+ [0-9A-F]{2}");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " with " + std::to_string(c.closed.size()) + " closed");
    ScratchDir dir;
    std::string trace = dir.path("trace.txt");
    SessionOptions o;
    o.args = c.args;
    o.closed_fds = c.closed;
    o.env = {{"PIC8PROG_LPT1", "sim"}, {"PIC8PROG_TRACE", trace}};
    std::string out;
    ExitResult r = run_without_terminal(20000, o, &out);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0) << r.stderr_text;
    std::ifstream in(trace);
    int lines = 0;
    for (std::string line; std::getline(in, line); ++lines)
      ASSERT_TRUE(std::regex_match(line, trace_line)) << "line " << lines + 1 << ": " << line;
    EXPECT_GT(lines, 10);
  }
}

}  // namespace
