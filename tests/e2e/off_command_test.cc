// pic8prog off from the command line, on the simulated box: what each port
// was, and the exit status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/vterm_session.h"

namespace {

TEST(OffCommand, SaysWhatWasSwitchedOff) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out, err;
  };
  const Case cases[] = {
      {{"off"},
       0,
       "LPT1: simulated programmer box (12C508): switched off\nLPT2: nothing attached\n",
       ""},
      {{"off", "-p", "lpt2"}, 3, "", "pic8prog: LPT2: nothing attached\n"},
  };
  for (const Case& c : cases) {
    SessionOptions o;
    o.args = c.args;
    std::string out;
    ExitResult r = run_without_terminal(10000, o, &out);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, c.status) << c.args.size();
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(r.stderr_text, c.err);
  }
}

}  // namespace
