// The GPIO backend against a double of the kernel's GPIO character device:
// the box's lines are one request made at the port's first use, with the
// box's off state as the outputs' first values, each refusal names its
// cause, and the lines are released off.
#include "platform/ports/gpio.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/ports/ports.h"
#include "platform/ports/ports_test_hooks.h"
#include "support/gpio_double.h"

namespace {

using Events = std::vector<std::string>;

// The Raspberry Pi example's wiring: VDD 17, VPP 27, clock 22, data out 23,
// drive 24 (all active low), data in 25 (low), sense 5.
BoxDefinition pi_box() {
  BoxDefinition box;
  std::string error;
  EXPECT_EQ(box_definition_parse("vdd = gpio 17 low\nvpp = gpio 27 low\nclock = gpio 22 low\n"
                                 "data-out = gpio 23 low\ndata-drive = gpio 24 low\n"
                                 "data-in = gpio 25 low\nsense = gpio 5\n",
                                 "pi.box", &box, &error),
            0)
      << error;
  return box;
}

class GpioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ports_test_reset();
    ports_test_use_virtual_clock();
    gpio_double_clear();
    gpio_double_install();
  }
  void TearDown() override {
    ports_close();
    EXPECT_EQ(gpio_double_open_files(), 0);
    EXPECT_TRUE(gpio_double_broken_rules().empty()) << gpio_double_broken_rules()[0];
    ports_test_reset();
    gpio_double_clear();
  }
  void attach(const std::string& chip, const BoxDefinition& box) {
    ports_test_attach(1, gpio_backend(chip, box));
  }
};

TEST_F(GpioTest, TheLinesAreOneRequestAtFirstUseStartingOffAndReleasedOff) {
  GpioChipDouble& chip = gpio_double_add("/dev/gpiochip0", 28);
  // The box: its sense line follows VDD.
  chip.box = [](GpioChipDouble& c, bool) { c.line[5].level = c.line[17].level == 0 ? 1 : 0; };
  attach("/dev/gpiochip0", pi_box());
  EXPECT_EQ(ports_lpt_notice(1), "LPT1: GPIO box pi on /dev/gpiochip0");
  EXPECT_TRUE(chip.events.empty()) << "lines requested before the port was used";
  EXPECT_FALSE(ports_lpt_in_use(1));

  outb(0x378, 0xF7);  // VDD on
  EXPECT_EQ(chip.events, (Events{"open", "chipinfo", "request 17,27,22,23,24,25,5", "close"}));
  // Handed over off: every active-low output high.
  for (unsigned offset : {17u, 27u, 22u, 23u, 24u}) EXPECT_EQ(chip.levels_at_request[offset], 1);
  EXPECT_EQ(chip.line[17].level, 0);
  EXPECT_EQ(chip.line[27].level, 1);
  EXPECT_TRUE(chip.line[25].requested && !chip.line[25].output);
  EXPECT_EQ(chip.line[17].consumer, "pic8prog");
  EXPECT_EQ(inb(0x379) & 0x20, 0x20);
  EXPECT_EQ(chip.sets, 1);
  EXPECT_EQ(chip.gets, 1);
  EXPECT_TRUE(ports_lpt_in_use(1));

  ports_close();
  EXPECT_EQ(chip.events.back(), "release");
  for (unsigned offset : {17u, 27u, 22u, 23u, 24u}) EXPECT_EQ(chip.line[offset].level, 1);
  EXPECT_FALSE(chip.line[17].requested);
}

TEST_F(GpioTest, ALineAnotherHolderHasIsRefusedWithItsNameAndNothingIsTaken) {
  GpioChipDouble& chip = gpio_double_add("/dev/gpiochip0", 28);
  chip.line[27].holder = "gpio-fan";
  attach("/dev/gpiochip0", pi_box());
  outb(0x378, 0xF7);
  EXPECT_EQ(ports_lpt_notice(1),
            "LPT1: /dev/gpiochip0: gpio 27 (vpp, pi.box:2) is held by \"gpio-fan\"");
  EXPECT_FALSE(ports_lpt_in_use(1));
  EXPECT_FALSE(chip.line[17].requested);
  // The kernel had set up VDD's line, before VPP's in the request, when it
  // found VPP's held: the request's first values leave it off.
  EXPECT_EQ(chip.line[17].level, 1) << "VDD on";
  EXPECT_EQ(chip.sets, 0);
  outb(0x378, 0xFF);  // the refusal stands: no second try
  EXPECT_EQ(chip.events,
            (Events{"open", "chipinfo", "request EBUSY", "lineinfo 17", "lineinfo 27", "close"}));
}

TEST_F(GpioTest, EachRefusalSaysWhatToDo) {
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* notice;
  };
  const Case cases[] = {
      {"no chip", [] {}, "LPT1: /dev/gpiochip0: no such GPIO chip (gpiodetect lists them)"},
      {"no permission", [] { gpio_double_add("/dev/gpiochip0", 28).open_errno = EACCES; },
       "LPT1: /dev/gpiochip0: permission denied (add yourself to group gpio)"},
      {"too few lines", [] { gpio_double_add("/dev/gpiochip0", 20); },
       "LPT1: /dev/gpiochip0 has 20 lines (0-19), not gpio 27 (vpp, pi.box:2)"},
      {"not a chip", [] { gpio_double_add("/dev/gpiochip0", 28).gpio = false; },
       "LPT1: /dev/gpiochip0 is not a GPIO character device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gpio_double_clear();
    c.make();
    attach("/dev/gpiochip0", pi_box());
    outb(0x378, 0xF7);
    EXPECT_EQ(ports_lpt_notice(1), c.notice);
    EXPECT_FALSE(ports_lpt_in_use(1));
    ports_close();
    EXPECT_EQ(gpio_double_open_files(), 0);
  }
  attach("/dev/gpiochip0", box_classic());
  EXPECT_EQ(ports_lpt_notice(1),
            "LPT1: gpio:/dev/gpiochip0 drives a box on GPIO lines, and the box classic has none "
            "(choose a GPIO box with --box)");
}

TEST_F(GpioTest, TheEmergencyOffSwitchesVppOffFirstThenVdd) {
  GpioChipDouble& chip = gpio_double_add("/dev/gpiochip0", 28);
  std::vector<std::pair<int, int>> supply;  // (VDD line, VPP line) after each write
  chip.box = [&supply](GpioChipDouble& c, bool wrote) {
    if (wrote) supply.emplace_back(c.line[17].level, c.line[27].level);
  };
  attach("/dev/gpiochip0", pi_box());
  outb(0x378, 0xF7);
  outb(0x378, 0xF3);  // programming mode
  ports_emergency_off();
  chip.box = nullptr;
  ASSERT_GE(supply.size(), 4u);
  EXPECT_EQ(supply[1], std::make_pair(0, 0));
  EXPECT_EQ(supply[2], std::make_pair(0, 1)) << "VPP goes first";
  EXPECT_EQ(supply.back(), std::make_pair(1, 1));
}

}  // namespace
