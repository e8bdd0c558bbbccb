#include "sim/chip.h"

#include <gtest/gtest.h>

#include "sim/box.h"
#include "sim/options.h"
#include "test_host.h"

namespace {

SimOptions options_from(const char* text) {
  SimOptions options;
  std::string error;
  EXPECT_EQ(sim_parse_options(text, &options, &error), 0) << text << ": " << error;
  return options;
}

std::string log_text(const SimBox& box) {
  std::string text;
  for (const std::string& line : box.rule_log()) text += line + "\n";
  return text;
}

struct DeviceCase {
  const char* options;
  int words;
  std::uint16_t id_base;
};

const DeviceCase Devices[] = {{"chip=12c508", 0x200, 0x200},  {"chip=12c509", 0x400, 0x400},
                              {"chip=12c508a", 0x200, 0x200}, {"chip=12C509A", 0x400, 0x400},
                              {"chip=12ce518", 0x200, 0x200}, {"chip=12ce519", 0x400, 0x400}};

// A chip whose every location holds a word of its own, then read through the
// whole walk: configuration word, program memory, user IDs, reserved, wrap.
TEST(SimChip, AddressWalkFromTheConfigurationWord) {
  for (const DeviceCase& d : Devices) {
    SimBox box(options_from(d.options));
    SimChip& chip = box.chip();
    ASSERT_EQ(chip.program_words(), d.words) << d.options;
    ASSERT_EQ(chip.id_base(), d.id_base) << d.options;
    chip.config = 0xA5F;  // bit 3 set: not protected
    for (int a = 0; a < d.words; a++)
      chip.program[a] = static_cast<std::uint16_t>((a * 7 + 1) & 0xFFF);
    for (int k = 0; k < 4; k++) chip.ids[k] = static_cast<std::uint16_t>(0x5A0 + k);

    TestHost host(&box);
    host.open_visit();
    EXPECT_EQ(host.read_data(), 0xA5F) << d.options;
    host.increment();
    for (int a = 0; a < d.words; a++) {
      ASSERT_EQ(host.read_data(), (a * 7 + 1) & 0xFFF) << d.options << " address " << a;
      host.increment();
    }
    for (int k = 0; k < 4; k++) {
      EXPECT_EQ(host.read_data(), 0x5A0 + k) << d.options << " user ID " << k;
      host.increment();
    }
    EXPECT_EQ(host.read_data(), 0) << d.options << ": a reserved location";
    // Up to the top of the counter, which wraps to program memory, not to
    // the configuration word.
    host.skip(chip.address_top() - (d.id_base + 4) + 1);
    EXPECT_EQ(chip.address, 0) << d.options;
    EXPECT_EQ(host.read_data(), 1) << d.options;

    // Only a new entry brings the configuration word back.
    host.power_off();
    host.power_on();
    EXPECT_EQ(host.read_data(), 0xA5F) << d.options;
    host.power_off();
    EXPECT_EQ(log_text(box), "") << d.options;
  }
}

// A 12C508 in the socket while the host counts addresses as for a 12C509:
// past the 508's user IDs come its reserved locations, then its 10-bit
// counter wraps, so the host's "user IDs" at 0x400-0x403 are the 508's
// program words 0-3, and programming them there changes those words.
TEST(SimChip, A12C508WalkedAsA12C509) {
  SimBox box(options_from("chip=12c508"));
  SimChip& chip = box.chip();
  for (int a = 0; a < 0x1FF; a++) chip.program[a] = static_cast<std::uint16_t>(0x100 + a);
  chip.ids = {0x00A, 0x00B, 0x00C, 0x00D};
  const struct {
    int host_address;
    std::uint16_t reads;
  } cases[] = {{0x000, 0x100}, {0x1FE, 0x2FE}, {0x1FF, 0xC80}, {0x200, 0x00A}, {0x203, 0x00D},
               {0x204, 0x000}, {0x3FF, 0x000}, {0x400, 0x100}, {0x403, 0x103}};
  TestHost host(&box);
  host.open_visit();
  host.increment();
  int at = 0;
  for (const auto& c : cases) {
    host.skip(c.host_address - at);
    at = c.host_address;
    EXPECT_EQ(host.read_data(), c.reads) << std::hex << "host address " << c.host_address;
  }
  EXPECT_EQ(host.program_word(0x005), 25);  // 0x103 & 0x005 is all it can take
  host.power_off();
  EXPECT_EQ(chip.program[3], 0x001);
  EXPECT_EQ(log_text(box), "");
}

TEST(SimChip, BlankChipHoldsTheCalibrationWord) {
  const struct {
    const char* options;
    std::uint16_t calibration;
  } cases[] = {{"chip=12c508", 0xC80}, {"chip=12c509", 0xC80}, {"chip=12c509,cal=0xC34", 0xC34}};
  for (const auto& c : cases) {
    SimBox box(options_from(c.options));
    TestHost host(&box);
    host.open_visit();
    EXPECT_EQ(host.read_data(), 0xFFF) << c.options;
    host.increment();
    int words = box.chip().program_words();
    int not_erased = 0;
    for (int a = 0; a < words - 1; a++) {
      if (host.read_data() != 0xFFF) not_erased++;
      host.increment();
    }
    EXPECT_EQ(not_erased, 0) << c.options;
    EXPECT_EQ(host.read_data(), c.calibration) << c.options;
    host.increment();
    for (int k = 0; k < 4; k++) {
      EXPECT_EQ(host.read_data(), 0xFFF) << c.options << " user ID " << k;
      host.increment();
    }
    host.power_off();
  }
}

// The read frame as it arrives: start bit left to the pull-up, word bits on
// frame bits 1-12, 0 on 13 and 14, the stop bit left to the pull-up again.
TEST(SimChip, ReadFrameLayout) {
  SimBox box(options_from(""));
  box.chip().config = 0x8A3;
  TestHost host(&box);
  host.open_visit();
  EXPECT_EQ(host.read_frame(), 0x8000 | (0x8A3 << 1) | 1);
  EXPECT_EQ(box.chip().drive, -1);  // released after the frame
  host.power_off();
}

TEST(SimChip, ProgramAndReadBack) {
  SimBox box(options_from(""));
  TestHost host(&box);
  host.open_visit();
  host.skip(1 + 3);
  EXPECT_EQ(host.program_word(0x5A5), 1);
  host.increment();
  EXPECT_EQ(host.program_word(0x000), 1);
  host.power_off();
  EXPECT_EQ(box.chip().program[3], 0x5A5);
  EXPECT_EQ(box.chip().program[4], 0x000);
  EXPECT_EQ(box.chip().program[5], 0xFFF);
  EXPECT_TRUE(box.chip().changed);
  EXPECT_EQ(log_text(box), "");
}

// Neither Load Data nor Read Data moves the address, and a loaded word
// without a pulse changes nothing.
TEST(SimChip, LoadWithoutPulseChangesNothing) {
  SimBox box(options_from(""));
  TestHost host(&box);
  host.open_visit();
  host.skip(1);
  host.load_data(0x123);
  EXPECT_EQ(host.read_data(), 0xFFF);
  EXPECT_EQ(box.chip().address, 0);
  host.power_off();
  EXPECT_FALSE(box.chip().changed);
}

TEST(SimChip, EpromBitsOnlyGoFromOneToZero) {
  SimBox box(options_from(""));
  TestHost host(&box);
  host.open_visit();
  host.skip(1);
  EXPECT_EQ(host.program_word(0x0F0), 1);
  // 0xF0F cannot be reached: the cell takes 0x0F0 & 0xF0F.
  EXPECT_EQ(host.program_word(0xF0F, 3), 4);
  EXPECT_EQ(host.read_data(), 0x000);
  host.power_off();
  EXPECT_EQ(box.chip().program[0], 0x000);
}

TEST(SimChip, SlowAndStuckLocations) {
  SimBox box(options_from("pulses=0x10:5,stuck=0x11,pulses=0x200:2,pulses=0xFFF:3"));
  TestHost host(&box);
  host.open_visit();
  EXPECT_EQ(host.program_word(0x00B), 3) << "configuration word";
  host.skip(1 + 0x10);
  EXPECT_EQ(host.program_word(0x3C3), 5);
  host.increment();
  EXPECT_EQ(host.program_word(0x3C3), 25) << "a stuck location never takes a word";
  EXPECT_EQ(host.read_data(), 0xFFF);
  host.skip(0x200 - 0x11);
  EXPECT_EQ(host.program_word(0x005), 2) << "first user ID";
  host.increment();
  EXPECT_EQ(host.program_word(0x005), 1) << "second user ID";
  host.power_off();
  EXPECT_EQ(box.chip().config, 0x00B);
  EXPECT_EQ(box.chip().program[0x10], 0x3C3);
  EXPECT_EQ(box.chip().program[0x11], 0xFFF);
  EXPECT_EQ(box.chip().ids[0], 0x005);
  EXPECT_EQ(log_text(box), "");
}

// The pulses of a slow location are counted while the host stays there;
// moving on and coming back starts the count again.
TEST(SimChip, PulseCountIsPerStay) {
  SimBox box(options_from("pulses=0x000:3"));
  TestHost host(&box);
  host.open_visit();
  host.skip(1);
  EXPECT_EQ(host.program_word(0x000, 2), 3);  // gave up after two
  host.open_visit();
  host.skip(1);
  EXPECT_EQ(host.program_word(0x000, 2), 3);
  EXPECT_EQ(host.program_word(0x000, 1), 1);  // the third of this stay
  host.power_off();
}

TEST(SimChip, ShortPulseDoesNotCountAndIsLogged) {
  const struct {
    std::uint64_t pulse_ns;
    bool counts;
  } cases[] = {{99999, false}, {83800, false}, {100000, true}, {150000, true}};
  for (const auto& c : cases) {
    SimBox box(options_from(""));
    TestHost host(&box);
    host.pulse_ns = c.pulse_ns;
    host.open_visit();
    host.skip(1);
    host.load_data(0x000);
    host.pulse();
    EXPECT_EQ(host.read_data(), c.counts ? 0x000 : 0xFFF) << c.pulse_ns << " ns";
    host.power_off();
    if (c.counts) {
      EXPECT_EQ(log_text(box), "") << c.pulse_ns << " ns";
    } else {
      ASSERT_EQ(box.rule_log().size(), 1u) << c.pulse_ns << " ns";
      EXPECT_NE(box.rule_log()[0].find("shorter than 100 us"), std::string::npos)
          << box.rule_log()[0];
    }
  }
}

// With bit 3 of the configuration word programmed to 0, program memory from
// 0x040 reads 0 and takes no word; below it, and the configuration word and
// user IDs, work as before.
TEST(SimChip, CodeProtection) {
  SimBox box(options_from(""));
  SimChip& chip = box.chip();
  chip.program[0x03F] = 0x123;
  chip.program[0x040] = 0x456;
  chip.ids = {0x001, 0x002, 0x003, 0x004};
  TestHost host(&box);
  host.open_visit();
  EXPECT_EQ(host.program_word(0x017), 1);  // bit 3 clear
  ASSERT_TRUE(chip.code_protected());
  EXPECT_EQ(host.read_data(), 0x017);
  host.increment();
  EXPECT_EQ(host.read_data(), 0xFFF) << "address 0";
  EXPECT_EQ(host.program_word(0x0AA), 1) << "address 0 is still programmable";
  host.skip(0x3F);
  EXPECT_EQ(host.read_data(), 0x123);
  host.increment();
  EXPECT_EQ(host.read_data(), 0x000) << "address 0x40";
  host.increment();
  EXPECT_EQ(host.read_data(), 0x000) << "address 0x41 (erased)";
  EXPECT_EQ(host.program_word(0x000, 2), 1) << "reads 0 at once";
  host.skip(0x200 - 0x41 - 1);
  EXPECT_EQ(host.read_data(), 0x000) << "the calibration word is hidden too";
  host.increment();
  for (int k = 0; k < 4; k++) {
    EXPECT_EQ(host.read_data(), k + 1) << "user ID " << k;
    host.increment();
  }
  host.power_off();
  EXPECT_EQ(chip.program[0x000], 0x0AA);
  EXPECT_EQ(chip.program[0x040], 0x456);
  EXPECT_EQ(chip.program[0x041], 0xFFF) << "a pulse while protected must not program";
  EXPECT_EQ(log_text(box), "");
}

// Under code protection the A and CE parts keep their calibration word
// readable; on the 12C508 and 12C509 it reads 0 with the rest from 0x040.
TEST(SimChip, TheFamilysCalibrationWordUnderProtection) {
  const struct {
    const char* options;
    std::uint16_t last;
    std::uint16_t reads;
  } cases[] = {{"chip=12c508,cal=C40", 0x1FF, 0x000},  {"chip=12c509,cal=C40", 0x3FF, 0x000},
               {"chip=12c508a,cal=C40", 0x1FF, 0xC40}, {"chip=12c509a,cal=C40", 0x3FF, 0xC40},
               {"chip=12ce518,cal=C40", 0x1FF, 0xC40}, {"chip=12ce519,cal=C40", 0x3FF, 0xC40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    SimBox box(options_from(c.options));
    SimChip& chip = box.chip();
    chip.config = 0x017;  // protected
    chip.program[c.last - 1] = 0x123;
    EXPECT_EQ(chip.read_word(c.last), c.reads);
    EXPECT_EQ(chip.read_word(c.last - 1), 0x000);
    EXPECT_EQ(chip.read_word(0x03F), 0xFFF);
    chip.config = 0x01F;
    EXPECT_EQ(chip.read_word(c.last), 0xC40);
  }
}

// A command cut off by leaving programming mode does not run into the next
// visit's first frame.
TEST(SimChip, LeavingProgrammingModeResetsTheCommand) {
  SimBox box(options_from(""));
  box.chip().config = 0x00F;
  TestHost host(&box);
  host.open_visit();
  host.clear(0x01);
  host.send_bit(0);
  host.send_bit(1);
  host.send_bit(1);    // half of Increment Address
  host.latch |= 0x10;  // a 0 bit on the line, as after every whole command
  host.set(0x01);
  host.open_visit();
  EXPECT_EQ(host.read_data(), 0x00F);
  host.power_off();
  EXPECT_EQ(log_text(box), "");
}

TEST(SimBox, SenseLine) {
  const struct {
    const char* options;
    bool with_vdd, without_vdd;
  } cases[] = {{"", true, false},
               {"nochip", true, false},
               {"sense=high", true, true},
               {"sense=low", false, false}};
  for (const auto& c : cases) {
    SimBox box(options_from(c.options));
    TestHost host(&box);
    EXPECT_EQ((host.in() & 0x20) != 0, c.without_vdd) << c.options;
    host.clear(0x08);
    EXPECT_EQ((host.in() & 0x20) != 0, c.with_vdd) << c.options;
    host.set(0x08);
    EXPECT_EQ((host.in() & 0x20) != 0, c.without_vdd) << c.options;
    EXPECT_EQ(host.detect_programmer(), c.with_vdd && !c.without_vdd ? 0 : -1) << c.options;
    EXPECT_EQ(host.in() & 0x5F, 0x5F) << c.options << ": unused bits read 1";
    EXPECT_EQ(log_text(box), "") << c.options;
  }
}

// The status data bit shows the pin: the box's driver while bit 0 is 0,
// otherwise the pull-up; an empty socket never pulls it low.
TEST(SimBox, DataPin) {
  SimBox box(options_from("nochip"));
  TestHost host(&box);
  host.out(0xFE);  // driving a 0 bit
  EXPECT_EQ(host.in() & 0x80, 0);
  host.out(0xEE);  // driving a 1 bit
  EXPECT_EQ(host.in() & 0x80, 0x80);
  host.out(0xFF);
  EXPECT_EQ(host.in() & 0x80, 0x80);
  box.chip().config = 0x000;
  host.open_visit();
  EXPECT_EQ(box.chip().programming, false);
  EXPECT_EQ(host.read_data(), 0xFFF);
  host.power_off();
  EXPECT_EQ(log_text(box), "");
}

}  // namespace
