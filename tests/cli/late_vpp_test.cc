// The command line on a machine too busy to raise VPP in time after VDD:
// the run fails as a box failure and says why, never as a lost supply.
#include "support/late_vpp.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "platform/ports/ports.h"
#include "platform/ports/ports_test_hooks.h"
#include "support/in_process_command.h"
#include "support/scratch_dir.h"
#include "support/startup_support.h"

namespace {

TEST(LateVppCommandTest, AlwaysLateFailsWithItsOwnMessageAndReason) {
  ScratchDir scratch;
  fresh_program("sim", "none", nullptr);
  ScratchDir::write_file(scratch.path("prog.obj"), std::string{'\x25', '\0'});
  stall_vdd_to_vpp(1000);
  std::string err;
  int status = run_command_line_here(
      {"-q", "--log", scratch.path("log.jsonl"), "program", scratch.path("prog.obj")}, &err);
  EXPECT_EQ(status, 3);
  EXPECT_NE(err.find("pic8prog: the programmer box on LPT1: VPP rose 1"), std::string::npos) << err;
  EXPECT_NE(err.find(" ms after VDD, past the chip's 9 ms, 3 times: the machine is too busy; "
                     "nothing was programmed in that visit; real-time scheduling"),
            std::string::npos)
      << err;
  EXPECT_EQ(err.find("supply"), std::string::npos) << err;
  nlohmann::json record = nlohmann::json::parse(ScratchDir::read_file(scratch.path("log.jsonl")));
  EXPECT_EQ(record["result"], "failed");
  EXPECT_EQ(record["status"], 3);
  EXPECT_NE(record["reason"].get<std::string>().find("past the chip's 9 ms, 3 times: the machine "
                                                     "is too busy"),
            std::string::npos)
      << record.dump();
  ports_test_reset();
}

}  // namespace
