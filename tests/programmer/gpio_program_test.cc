// A whole PIC12C509 programmed and verified through the GPIO backend, on the
// double of the kernel's GPIO character device with the simulated box behind
// it, wired by the Raspberry Pi definition: every word in place, no timing
// rule broken, the lines left off and released.
#include <gtest/gtest.h>

#include "model/device_image.h"
#include "model/devices.h"
#include "platform/box/box_definition.h"
#include "platform/ports/gpio.h"
#include "platform/ports/ports.h"
#include "platform/ports/ports_test_hooks.h"
#include "programmer/engine.h"
#include "sim/box.h"
#include "sim/chip.h"
#include "sim/options.h"
#include "support/device_support.h"
#include "support/gpio_double.h"

namespace {

TEST(GpioProgram, AWholePic12C509ProgramsAndVerifiesOnGpioLines) {
  device_setup_none(1);
  gpio_double_clear();
  gpio_double_install();
  BoxDefinition box;
  std::string error;
  ASSERT_EQ(box_definition_parse("vdd = gpio 17 low\nvpp = gpio 27 low\nclock = gpio 22 low\n"
                                 "data-out = gpio 23 low\ndata-drive = gpio 24 low\n"
                                 "data-in = gpio 25 low\nsense = gpio 5\n",
                                 "pi.box", &box, &error),
            0)
      << error;
  SimOptions options;
  ASSERT_EQ(sim_parse_options("chip=12c509", &options, &error), 0);
  SimBox sim(options);
  GpioChipDouble& chip = gpio_double_add("/dev/gpiochip0", 28);
  gpio_double_wire_sim(chip, box, sim);
  ports_test_attach(1, gpio_backend("/dev/gpiochip0", box));

  const DeviceFacts& device = device_facts(Pic12C509);
  std::uint16_t words[CodeBufferSize];
  for (int i = 0; i < CodeBufferSize; ++i) words[i] = static_cast<std::uint16_t>((i * 37) & 0xFFF);
  std::uint16_t config = 0x00A;
  std::uint16_t ids[4] = {5, 0xA, 3, 0xC};
  DeviceJob job;
  job.op = DeviceOp::Program;
  job.device = &device;
  job.port = Lpt1Base;
  job.words = words;
  job.config = &config;
  job.user_code = ids;
  DeviceProgress face;
  DeviceResult result = run_device_job(job, face);
  EXPECT_EQ(result.outcome, DeviceOutcome::Ok);
  EXPECT_EQ(result.compared_words, device.words - 1);
  for (int i = 0; i < device.words - 1; ++i) ASSERT_EQ(sim.chip().program[i], words[i]) << i;
  std::string rules;
  for (const std::string& line : sim.rule_log()) rules += line + "\n";
  EXPECT_EQ(rules, "");
  EXPECT_GT(chip.sets, 100000);

  ports_close();
  for (unsigned offset : {17u, 27u}) EXPECT_EQ(chip.line[offset].level, 1) << "VDD or VPP on";
  EXPECT_FALSE(chip.line[17].requested);
  EXPECT_TRUE(gpio_double_broken_rules().empty());
  chip.box = nullptr;
  device_teardown();
  gpio_double_clear();
}

}  // namespace
