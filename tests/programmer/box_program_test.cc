// Every example box programs and verifies a whole PIC12C509 on the simulated
// box wired by the same definition, without breaking a timing rule; the
// classic box's file writes exactly the bytes of the built-in classic box.
#include <gtest/gtest.h>

#include "model/device_image.h"
#include "model/devices.h"
#include "platform/ports/ports.h"
#include "platform/ports/ports_test_hooks.h"
#include "programmer/engine.h"
#include "sim/box.h"
#include "sim/chip.h"
#include "support/box_examples.h"
#include "support/device_support.h"

namespace {

struct BoxRun {
  DeviceOutcome outcome;
  std::vector<std::uint8_t> writes;
};

BoxRun program_whole_chip(const BoxDefinition& box) {
  device_setup("chip=12c509");
  // The box is wired as the definition says from the attach on.
  ports_use_box(box);
  EXPECT_EQ(ports_test_attach_sim(1, "chip=12c509"), 0);
  const DeviceFacts& device = device_facts(Pic12C509);
  std::uint16_t words[CodeBufferSize];
  for (int i = 0; i < CodeBufferSize; ++i) words[i] = static_cast<std::uint16_t>((i * 53) & 0xFFF);
  std::uint16_t config = 0x00A;
  std::uint16_t ids[4] = {1, 2, 3, 4};
  DeviceJob job;
  job.op = DeviceOp::Program;
  job.device = &device;
  job.port = Lpt1Base;
  job.words = words;
  job.config = &config;
  job.user_code = ids;
  DeviceProgress face;
  BoxRun run{run_device_job(job, face).outcome, device_lpt_writes()};
  for (int i = 0; i < device.words - 1; ++i) EXPECT_EQ(device_chip().program[i], words[i]) << i;
  EXPECT_EQ(device_chip().config, 0x00A);
  device_teardown();  // expects the rule log empty
  return run;
}

TEST(BoxProgram, EveryExampleProgramsAndVerifiesAWholeChip) {
  for (const char* name : {"active-high", "vpp-control", "raspberry-pi"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(program_whole_chip(box_example(name)).outcome, DeviceOutcome::Ok);
  }
}

TEST(BoxProgram, TheClassicFileWritesTheBuiltInBoxsBytes) {
  BoxRun built_in = program_whole_chip(box_classic());
  BoxRun file = program_whole_chip(box_example("classic"));
  EXPECT_EQ(built_in.outcome, DeviceOutcome::Ok);
  EXPECT_EQ(file.writes, built_in.writes);
  EXPECT_GT(file.writes.size(), 100000u);
}

}  // namespace
