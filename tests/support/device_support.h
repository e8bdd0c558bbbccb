#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

class SimBox;
class SimChip;

// The world of a device test: the virtual clock (1 us per port access, so
// runs are fast and their timing exact), a simulated box with a chip on LPT1
// or LPT2, the device image at its defaults (PortLatch 0xFF, LptBase naming
// that port), and a record of the LPT accesses.
//
//   device_setup("chip=12c509");
//   power_off(); delay_ticks(1000); power_on();
//   ...
//   EXPECT_TRUE(device_rule_log().empty()) << device_rule_log_text();
//   EXPECT_EQ(device_chip().program[0], 0x123);
//
// The screen is not touched; tests that show windows start the screen
// support (screen_support.h) as well.

// options: the text after "sim:" (chip=12c509, sense=high, nochip, ...).
// The test fails when the options are refused.
void device_setup(const std::string& options = "", int lpt = 1);
// The same with nothing attached to the port.
void device_setup_none(int lpt = 1);
// Nothing attached, recording off, monotonic clock: as a test found it.
void device_teardown();

SimBox& device_box();
SimChip& device_chip();
const std::vector<std::string>& device_rule_log();
// The rule log as one text, for failure messages.
std::string device_rule_log_text();

// The bytes written to LptBase's data register since the setup or the last
// device_clear_writes, in order.
std::vector<std::uint8_t> device_lpt_writes();
void device_clear_writes();
// Bytes as upper-case hex pairs ("F2 F0 "), for failure messages.
std::string hex_bytes(const std::vector<std::uint8_t>& bytes);

// A fixture that calls device_setup() and device_teardown().
class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override { device_setup(); }
  void TearDown() override { device_teardown(); }
};
