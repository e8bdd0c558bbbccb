// The command line on a simulated chip kept in a file: a chip that could not
// be written back has not got what was done to it, so the run failed.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "platform/ports/ports.h"
#include "platform/simulated/sim_disk_test_hooks.h"
#include "support/in_process_command.h"
#include "support/scratch_dir.h"
#include "support/startup_support.h"

namespace {

class ChipSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lpt1_ = "sim:file=" + scratch_.path("chip.txt");
    fresh_program(lpt1_.c_str(), "none", nullptr);
    std::string words;
    for (int a = 0; a < 8; ++a) words += std::string{static_cast<char>(a + 1), '\0'};
    ScratchDir::write_file(scratch_.path("prog.obj"), words);
  }
  void TearDown() override {
    sim_disk_clear_injected_error();
    ports_close();
  }
  int run(std::vector<std::string> args) {
    args.insert(args.begin(), "-q");
    return run_command_line_here(std::move(args), &stderr_);
  }

  ScratchDir scratch_;
  std::string lpt1_;
  std::string stderr_;
};

TEST_F(ChipSaveTest, AChipThatCannotBeWrittenBackFailsTheRun) {
  ASSERT_EQ(run({"blank"}), 0) << stderr_;  // makes the chip file
  sim_disk_inject_error(SimDiskCall::Write, EIO, SimDiskEveryCall);
  EXPECT_EQ(run({"program", scratch_.path("prog.obj")}), 1);
  EXPECT_NE(stderr_.find("pic8prog: LPT1: the simulated chip was not saved: " +
                         scratch_.path("chip.txt")),
            std::string::npos)
      << stderr_;
  EXPECT_NE(stderr_.find("Input/output error"), std::string::npos) << stderr_;
  sim_disk_clear_injected_error();
  // The file holds the chip as it was before the run: blank.
  EXPECT_EQ(run({"blank"}), 0) << stderr_;
}

}  // namespace
