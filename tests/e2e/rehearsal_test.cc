// A rehearsal on a simulated box standing in for the real port: the chip in
// its socket goes through the whole of Program and comes out blank.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "e2e/vterm_session.h"
#include "support/scratch_dir.h"

namespace {

TEST(Rehearsal, TheChipInTheSocketStaysBlank) {
  ScratchDir scratch;
  std::string chip = scratch.path("chip.txt");
  {
    std::ofstream obj(scratch.path("prog.obj"), std::ios::binary);
    for (int a = 0; a < 64; ++a) obj << static_cast<char>(a * 5 + 2) << '\x08';
  }
  auto run = [&](std::vector<std::string> args) {
    SessionOptions o;
    o.args = std::move(args);
    o.cwd = scratch.dir();
    o.env = {{"PIC8PROG_LPT1", "sim:chip=12c509,file=" + chip}, {"PIC8PROG_LPT2", "none"}};
    return run_without_terminal(20000, o);
  };
  ASSERT_EQ(run({"-q", "-d", "12c509", "blank"}).status, 0);
  std::string blank = ScratchDir::read_file(chip);

  ExitResult r = run({"-d", "12c509", "--rehearse", "program", "prog.obj"});
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.status, 0) << r.stderr_text;
  EXPECT_NE(r.stderr_text.find("timing: every minimum met"), std::string::npos) << r.stderr_text;
  EXPECT_EQ(r.stderr_text.find("programmed and verified"), std::string::npos) << r.stderr_text;

  EXPECT_EQ(ScratchDir::read_file(chip), blank);
  r = run({"-d", "12c509", "blank"});
  EXPECT_EQ(r.status, 0) << r.stderr_text;
}

}  // namespace
