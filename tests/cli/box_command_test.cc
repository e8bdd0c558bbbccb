// --box and PIC8PROG_BOX on the command line: a refused definition ends with
// status 2 and its FILE:LINE before any port or trace is opened, a trace
// names a box other than classic in its first line, and gpio:/dev/gpiochipN
// drives a GPIO box through the kernel's interface.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/box/box_file.h"
#include "platform/ports/ports.h"
#include "platform/ports/ports_test_hooks.h"
#include "sim/box.h"
#include "sim/options.h"
#include "support/gpio_double.h"
#include "support/in_process_command.h"
#include "support/ppdev_double.h"
#include "support/scratch_dir.h"
#include "support/startup_support.h"

namespace {

std::string example(const char* name) {
  return std::string(PIC8PROG_SOURCE_DIR) + "/boxes/" + name + ".box";
}

std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class BoxCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string words;
    for (int a = 0; a < 16; ++a) words += std::string{static_cast<char>(0x25 + a), '\x0A'};
    ScratchDir::write_file(scratch_.path("prog.obj"), words);
  }
  void TearDown() override {
    ports_close();
    ports_test_reset();
    ppdev_double_clear();
    gpio_double_clear();
    unsetenv("PIC8PROG_BOX");
    fresh_program(nullptr, nullptr, nullptr);
  }
  int run(std::vector<std::string> args) { return run_command_line_here(std::move(args), &err_); }

  ScratchDir scratch_;
  std::string err_;
};

TEST_F(BoxCommandTest, ARefusedDefinitionEndsBeforeAnyPortOrTraceIsOpened) {
  std::string trace = scratch_.path("trace");
  fresh_program("/dev/parport0", "none", trace.c_str());
  ppdev_double_install();
  PpdevNode& node = ppdev_double_add("/dev/parport0");
  std::string bad = scratch_.path("bad.box");
  ScratchDir::write_file(bad, "vdd = data 3 low\nvpp = data 2 low\noff = 0xFB\n");
  EXPECT_EQ(run({"--box", bad, "program", scratch_.path("prog.obj")}), 2);
  EXPECT_EQ(err_, "pic8prog: --box: " + bad +
                      ":3: clock is missing (a box names vdd, vpp, "
                      "clock, data-out, data-in and sense; data-drive if it has one)\n");
  setenv("PIC8PROG_BOX", "no-such-box", 1);
  EXPECT_EQ(run({"blank"}), 2);
  EXPECT_NE(err_.find("pic8prog: PIC8PROG_BOX: no box named no-such-box (classic, an example"),
            std::string::npos)
      << err_;
  EXPECT_TRUE(node.events.empty()) << "the port was touched";
  EXPECT_FALSE(std::filesystem::exists(trace)) << "the trace was opened";
}

TEST_F(BoxCommandTest, ATraceNamesItsBoxInItsFirstLineAndTheClassicBoxNone) {
  std::string trace = scratch_.path("trace");
  fresh_program("sim:chip=12c508", "none", trace.c_str());
  ASSERT_EQ(run({"-q", "--box", example("vpp-control"), "program", scratch_.path("prog.obj")}), 0)
      << err_;
  std::vector<std::string> lines = lines_of(trace);
  ASSERT_GT(lines.size(), 1000u);
  EXPECT_EQ(lines[0], "# box vpp-control: " + example("vpp-control"));
  EXPECT_NE(lines[1].find(" out 378 FF"), std::string::npos) << lines[1];

  fresh_program("sim:chip=12c508", "none", trace.c_str());
  setenv("PIC8PROG_BOX", example("classic").c_str(), 1);
  ASSERT_EQ(run({"-q", "program", scratch_.path("prog.obj")}), 0) << err_;
  lines = lines_of(trace);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0][0], '#') << "the classic box's trace is as it always was";
}

// A box that switches VPP through pin 1 (strobe): off writes the control
// register first, and never with strobe's bit set (pin 1 low, VPP on), after
// the claim gave the port its idle state back.
TEST_F(BoxCommandTest, OffWritesAControlLineBoxsControlRegisterOff) {
  fresh_program("/dev/parport0", "none", nullptr);
  ppdev_double_install();
  PpdevNode& node = ppdev_double_add("/dev/parport0");
  node.last_control = 0x05;  // left on: VPP's pin low
  testing::internal::CaptureStdout();
  EXPECT_EQ(run({"--box", example("vpp-control"), "off", "-p", "lpt1"}), 0) << err_;
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(node.control_at_claim, std::vector<std::uint8_t>{0x0C});
  ASSERT_GE(node.events.size(), 4u);
  EXPECT_EQ(node.events[3], "PPWCONTROL 04") << "VPP's register first";
  int controls = 0;
  for (const std::string& event : node.events) {
    unsigned value = 0;
    if (std::sscanf(event.c_str(), "PPWCONTROL %X", &value) != 1) continue;
    ++controls;
    EXPECT_EQ(value & 0x01, 0u) << event;
  }
  EXPECT_GE(controls, 1);
  ASSERT_GE(node.events.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(node.events.end() - 3, node.events.end()),
            (std::vector<std::string>{"PPWDATA FF", "PPRELEASE", "close"}));
  EXPECT_TRUE(ppdev_double_broken_rules().empty()) << ppdev_double_broken_rules()[0];
}

TEST_F(BoxCommandTest, AGpioBoxIsDrivenThroughItsChipAndSwitchedOffByOff) {
  fresh_program("gpio:/dev/gpiochip0", "none", nullptr);
  gpio_double_install();
  GpioChipDouble& chip = gpio_double_add("/dev/gpiochip0", 28);
  testing::internal::CaptureStdout();
  EXPECT_EQ(run({"--box", example("raspberry-pi"), "off"}), 0) << err_;
  EXPECT_EQ(chip.events.back(), "release");
  setenv("PIC8PROG_BOX", example("raspberry-pi").c_str(), 1);
  EXPECT_EQ(run({"off", "-p", "lpt1"}), 0) << err_;
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("LPT1: GPIO box raspberry-pi on /dev/gpiochip0: switched off"),
            std::string::npos)
      << out;
  EXPECT_EQ(chip.events.back(), "release");
  for (unsigned offset : {17u, 27u}) EXPECT_EQ(chip.line[offset].level, 1);
  EXPECT_TRUE(gpio_double_broken_rules().empty());
  EXPECT_EQ(gpio_double_open_files(), 0);
}

// On a real box no one but the user knows what the socket holds: a part of
// the other size is named with what to do, the simulated box's words never.
TEST_F(BoxCommandTest, OnARealBoxAWrongDeviceIsNamedWithWhatToDo) {
  const struct {
    const char* chip;
    std::vector<std::string> args;
    int status;
    const char* said;
  } cases[] = {
      {"chip=12c508",
       {"-d", "12c509", "program", scratch_.path("prog.obj")},
       1,
       "pic8prog: not programmed: put a PIC12C509 in the socket, or use -d 12c508\n"},
      {"chip=12c509", {"-d", "12c508", "blank"}, 0, "a PIC12C509 (-d 12c509)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    fresh_program("gpio:/dev/gpiochip0", "none", nullptr);
    gpio_double_install();
    GpioChipDouble& chip = gpio_double_add("/dev/gpiochip0", 28);
    BoxDefinition box;
    std::string error;
    ASSERT_EQ(box_definition_load(example("raspberry-pi"), &box, &error), 0) << error;
    SimOptions options;
    ASSERT_EQ(sim_parse_options(c.chip, &options, &error), 0) << error;
    SimBox sim(options);
    gpio_double_wire_sim(chip, box, sim);
    std::vector<std::string> args = {"--box", example("raspberry-pi")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(run(args), c.status) << err_;
    EXPECT_NE(err_.find(c.said), std::string::npos) << err_;
    EXPECT_EQ(err_.find("simulated"), std::string::npos) << err_;
    EXPECT_EQ(err_.find("sim:"), std::string::npos) << err_;
    EXPECT_TRUE(sim.rule_log().empty()) << sim.rule_log()[0];
    EXPECT_TRUE(gpio_double_broken_rules().empty());
    chip.box = nullptr;
    gpio_double_clear();
  }
}

}  // namespace
