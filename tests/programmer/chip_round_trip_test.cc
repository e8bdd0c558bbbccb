// The link and the protocol against the simulated chip on the virtual
// clock: what the host writes must be what the chip takes, and the chip must
// see no timing or sequencing rule broken.
#include <gtest/gtest.h>

#include <algorithm>

#include "model/device_image.h"
#include "platform/ports/ports_test_hooks.h"
#include "programmer/link.h"
#include "programmer/protocol.h"
#include "sim/box.h"
#include "sim/chip.h"
#include "support/device_support.h"
#include "support/port_recorder.h"

namespace {

struct ChipCase {
  const char* options;
  int words;
};

const ChipCase Chips[] = {{"chip=12c508", 512}, {"chip=12c509", 1024}};

void enter() {
  power_off();
  delay_ticks(1000);
  power_on();
}

void step(int n) {
  for (int i = 0; i < n; ++i) send_command(CmdIncrementAddress);
}

// One load, pulse and read-back, as a device operation does it.
std::uint16_t program_once(std::uint16_t word) {
  load_data(word);
  delay_ticks(100);
  program_pulse();
  delay_ticks(100);
  return read_data();
}

TEST(ChipRoundTripTest, ProgramsWordsIdsAndConfigurationOfBothChips) {
  for (const ChipCase& c : Chips) {
    device_setup(c.options);
    LinkScope link({LptBase});
    const int last = c.words - 1;
    struct Word {
      int address;  // program address, or words + k for user ID k
      std::uint16_t value;
    };
    // The last word holds the calibration 0xC80; EPROM bits only fall to 0.
    const Word words[] = {{0, 0x123},    {1, 0xA5A},       {0x3F, 0x000},       {0x40, 0x800},
                          {last, 0x880}, {c.words, 0x001}, {c.words + 3, 0x00E}};

    enter();
    EXPECT_EQ(read_data(), 0xFFF) << c.options << ": a blank chip's configuration word";
    step(1);
    int at = 0;
    for (const Word& w : words) {
      step(w.address - at);
      at = w.address;
      EXPECT_EQ(program_once(w.value), w.value) << c.options << " at " << w.address;
    }
    power_off();

    enter();
    EXPECT_EQ(program_once(0x001A), 0x01A) << c.options << ": configuration word";
    power_off();

    const SimChip& chip = device_chip();
    for (const Word& w : words) {
      std::uint16_t cell = w.address < c.words
                               ? chip.program[static_cast<std::size_t>(w.address)]
                               : chip.ids[static_cast<std::size_t>(w.address - c.words)];
      EXPECT_EQ(cell, w.value) << c.options << " at " << w.address;
    }
    EXPECT_EQ(chip.program[2], 0xFFF) << c.options << ": a word passed over";
    EXPECT_EQ(chip.config & 0x1F, 0x1A) << c.options;

    // Read back on a fresh entry: the walk starts at the configuration word.
    enter();
    EXPECT_EQ(read_data() & 0x1F, 0x1A) << c.options;
    step(1);
    EXPECT_EQ(read_data(), 0x123) << c.options;
    step(last);
    EXPECT_EQ(read_data(), 0x880) << c.options;
    step(4);
    EXPECT_EQ(read_data(), 0x00E) << c.options << ": user ID 3";
    power_off();

    EXPECT_TRUE(device_rule_log().empty()) << c.options << "\n" << device_rule_log_text();
    EXPECT_EQ(PortLatch, 0xFF);
    device_teardown();
  }
}

TEST(ChipRoundTripTest, ProtectedChipReadsZeroFrom040On) {
  for (const ChipCase& c : Chips) {
    device_setup(c.options);
    LinkScope link({LptBase});
    enter();
    step(1 + 0x3F);
    EXPECT_EQ(program_once(0x111), 0x111);
    step(1);
    EXPECT_EQ(program_once(0x222), 0x222);
    power_off();
    // Code protection on: configuration bit 3 programmed to 0.
    enter();
    EXPECT_EQ(program_once(0x0002), 0x002);
    power_off();

    enter();
    EXPECT_EQ(read_data() & 0x1F, 0x002) << c.options;
    step(1 + 0x3F);
    EXPECT_EQ(read_data(), 0x111) << c.options << " at 0x03F";
    step(1);
    EXPECT_EQ(read_data(), 0x000) << c.options << " at 0x040";
    step(c.words - 1 - 0x40);
    EXPECT_EQ(read_data(), 0x000) << c.options << " at the last word";
    step(1);
    EXPECT_EQ(read_data(), 0xFFF) << c.options << ": user IDs stay readable";
    power_off();
    EXPECT_TRUE(device_rule_log().empty()) << c.options << "\n" << device_rule_log_text();
    device_teardown();
  }
}

TEST(ChipRoundTripTest, MonotonicClockKeepsEveryRuleToo) {
  // The program itself runs on the monotonic clock, where the simulated
  // box is far faster than a real port: only the delays keep the rules.
  device_setup("chip=12c509");
  ports_test_use_monotonic_clock();
  LinkScope link({LptBase});
  enter();
  step(1);
  EXPECT_EQ(program_once(0x5A5), 0x5A5);
  step(1024);
  EXPECT_EQ(program_once(0x003), 0x003);
  power_off();
  EXPECT_EQ(device_chip().program[0], 0x5A5);
  EXPECT_EQ(device_chip().ids[0], 0x003);
  EXPECT_TRUE(device_rule_log().empty()) << device_rule_log_text();
  device_teardown();
}

// A fast port under a slow box (latency=3): every access to the box takes
// its 3 us, and the delays still keep every rule.
TEST(ChipRoundTripTest, ASlowPortKeepsEveryRule) {
  device_setup("chip=12c508,latency=3");
  ports_test_use_virtual_clock(100);
  LinkScope link({LptBase});
  enter();
  step(1);
  EXPECT_EQ(program_once(0x5A5), 0x5A5);
  step(512);
  EXPECT_EQ(program_once(0x003), 0x003);
  power_off();
  EXPECT_EQ(device_chip().program[0], 0x5A5);
  EXPECT_EQ(device_chip().ids[0], 0x003);
  const std::vector<PortAccess>& a = ports_test_accesses();
  ASSERT_GT(a.size(), 1000u);
  std::uint64_t shortest = ~0ull;
  for (std::size_t i = 1; i < a.size(); ++i)
    shortest = std::min(shortest, a[i].t_ns - a[i - 1].t_ns);
  EXPECT_GE(shortest, 3000u);
  EXPECT_TRUE(device_rule_log().empty()) << device_rule_log_text();
  device_teardown();
}

TEST(ChipRoundTripTest, AFailedPowerOnReachesNothing) {
  device_setup("sense=low");
  LinkScope link({LptBase});
  PortLatch = 0xFE;  // as a failed power_on leaves it
  EXPECT_EQ(program_once(0x123), 0xFFFF);
  send_command(CmdIncrementAddress);
  EXPECT_EQ(device_chip().program[0], 0xFFF);
  EXPECT_TRUE(device_lpt_writes().empty());
  device_teardown();
}

}  // namespace
