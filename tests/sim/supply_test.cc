// sense-drop=N: the box loses its supply after its Nth access.
#include <gtest/gtest.h>

#include "sim/box.h"
#include "sim/chip.h"
#include "sim/options.h"
#include "test_host.h"

namespace {

SimOptions options_from(const std::string& text) {
  SimOptions options;
  std::string error;
  EXPECT_EQ(sim_parse_options(text, &options, &error), 0) << text << ": " << error;
  return options;
}

// The same accesses on boxes that lose their supply at different points:
// up to and with the Nth access the sense line follows VDD, after it the
// status register reads sense and data 0, however VDD is switched.
TEST(SimSupply, SenseFallsAfterTheNthAccessAndStaysLow) {
  struct Access {
    bool write;
    std::uint8_t value;
  };
  const Access script[] = {{true, 0xF7}, {false, 0},   {false, 0}, {true, 0xFF},
                           {false, 0},   {true, 0xF7}, {false, 0}, {false, 0}};
  for (std::uint64_t n : {1, 2, 3, 5, 6, 7, 100}) {
    SimBox box(options_from("sense-drop=" + std::to_string(n)));
    TestHost host(&box);
    std::uint8_t data = 0xFF;
    for (std::uint64_t k = 1; k <= std::size(script); ++k) {
      const Access& a = script[k - 1];
      if (a.write) {
        data = a.value;
        host.out(a.value);
        continue;
      }
      std::uint8_t status = host.in();
      bool vdd = (data & 0x08) == 0;
      std::uint8_t expected = k <= n ? (vdd ? 0xFF : 0xDF) : 0x5F;
      EXPECT_EQ(status, expected) << "sense-drop=" << n << ", access " << k;
    }
    EXPECT_EQ(box.accesses(), std::size(script));
    EXPECT_TRUE(box.rule_log().empty()) << "sense-drop=" << n;
  }
}

// Counts the accesses a visit takes up to and with Begin Programming.
std::uint64_t accesses_to_begin_programming() {
  SimBox box(options_from(""));
  TestHost host(&box);
  host.open_visit();
  host.increment();
  host.load_data(0x000);
  host.command(8);
  return box.accesses();
}

// The supply goes while a pulse is under way: the pulse programs nothing,
// programming mode ends, and nothing the host does afterwards reaches the
// chip, nor counts as a rule it broke.
TEST(SimSupply, AChipWithoutSupplyTakesNothingMore) {
  std::uint64_t n = accesses_to_begin_programming() + 1;
  SimBox box(options_from("sense-drop=" + std::to_string(n)));
  SimChip& chip = box.chip();
  TestHost host(&box);
  host.open_visit();
  host.increment();
  host.load_data(0x000);
  host.command(8);
  ASSERT_TRUE(chip.pulse_on);
  host.out(host.latch);  // the Nth access
  EXPECT_FALSE(chip.programming);
  host.t += 200000;
  host.command(14);
  EXPECT_EQ(host.read_data(), 0x000) << "the dead pull-up reads 0";
  host.out(0xFB);  // VPP raised while VDD is off: no rule, the box has no supply
  host.power_off();
  host.open_visit();
  host.increment();
  EXPECT_EQ(host.program_word(0x000, 2), 1);  // reads 0 at once
  host.power_off();
  EXPECT_FALSE(chip.programming);
  EXPECT_EQ(chip.program[0], 0xFFF);
  EXPECT_EQ(chip.program[1], 0xFFF);
  EXPECT_FALSE(chip.changed);
  EXPECT_TRUE(box.rule_log().empty()) << box.rule_log()[0];
}

}  // namespace
