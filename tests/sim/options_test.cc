#include "sim/options.h"

#include <gtest/gtest.h>

namespace {

struct OptionCase {
  const char* text;
  const char* error;  // nullptr: accepted; otherwise a part of the message
};

TEST(SimOptions, AcceptsAndRefuses) {
  const OptionCase cases[] = {
      {"", nullptr},
      {",", nullptr},
      {"chip=12c508", nullptr},
      {"chip=12C509", nullptr},
      {"chip=12c508a", nullptr},
      {"chip=12CE519", nullptr},
      {"chip=12c510", "expected 12c508, 12c509, 12c508a, 12c509a, 12ce518 or 12ce519"},
      {"chip=", "expected 12c508, 12c509"},
      {"chip", "needs a value"},
      {"chip=12c508,chip=12c509", "more than once"},
      {"file=/tmp/a.chip", nullptr},
      {"file=", "needs a path"},
      {"nochip", nullptr},
      {"nochip=1", "takes no value"},
      {"sense=high", nullptr},
      {"sense=low", nullptr},
      {"sense=vdd", nullptr},
      {"sense=floating", "expected vdd, high or low"},
      {"pulses=0x10:5", nullptr},
      {"pulses=10:5,pulses=0x11:1000", nullptr},
      {"pulses=0x10", "ADDRESS:COUNT"},
      {"pulses=0x10:0", "1 to 1000"},
      {"pulses=0x10:1001", "1 to 1000"},
      {"pulses=0x10:x", "1 to 1000"},
      {"pulses=0xG0:2", "hex"},
      {"pulses=0x1000:2", "hex"},
      {"pulses=0x200:2", nullptr},  // first user ID of the 12C508
      {"pulses=0x204:2", "no location 0x204"},
      {"chip=12c509,pulses=0x3FF:2", nullptr},
      {"pulses=0x3FF:2", "no location 0x3FF"},  // past the 12C508's IDs
      {"pulses=0xFFF:3", nullptr},              // the configuration word
      {"stuck=0x20", nullptr},
      {"stuck=0x20,pulses=0x20:3", "named twice"},
      {"stuck=0x20,stuck=0x20", "named twice"},
      {"stuck=", "hex"},
      {"cal=0xC34", nullptr},
      {"cal=C34", nullptr},
      {"cal=0x1000", "12-bit"},
      {"cal=zz", "12-bit"},
      {"notify-fd=3,notify-at=0x10", nullptr},
      {"notify-fd=3,notify-at=FFF", nullptr},  // the configuration word
      {"notify-fd=3", "go together"},
      {"notify-at=10", "go together"},
      {"notify-fd=three,notify-at=10", "descriptor number"},
      {"notify-fd,notify-at=10", "needs a value"},
      {"notify-fd=3,notify-at=0x204", "no location 0x204"},
      {"notify-fd=3,notify-fd=4,notify-at=1", "more than once"},
      {"latency=1", nullptr},
      {"latency=1000", nullptr},
      {"latency=0", "1 to 1000"},
      {"latency=1001", "1 to 1000"},
      {"latency=1.5", "1 to 1000"},
      {"latency", "needs a value"},
      {"sense-drop=1", nullptr},
      {"sense-drop=999999999", nullptr},
      {"sense-drop=0", "access count"},
      {"sense-drop=1000000000", "access count"},
      {"sense-drop=-3", "access count"},
      {"sense-drop=5,sense=high", "must follow VDD"},
      {"sense=low,sense-drop=5", "must follow VDD"},
      {"sense-drop=5,sense=vdd", nullptr},
      {"log=/tmp/rules.log", nullptr},
      {"log=", "needs a path"},
      {"log", "needs a value"},
      {"colour=red", "unknown option"},
      {"verbose", "unknown option"},
      {"chip=12c509,file=x.chip,sense=low,pulses=0x3FE:7,stuck=0x401,cal=0xC12,nochip", nullptr},
  };
  for (const OptionCase& c : cases) {
    SimOptions options;
    std::string error;
    int rc = sim_parse_options(c.text, &options, &error);
    if (c.error == nullptr) {
      EXPECT_EQ(rc, 0) << "\"" << c.text << "\": " << error;
    } else {
      EXPECT_EQ(rc, -1) << "\"" << c.text << "\" was accepted";
      EXPECT_NE(error.find(c.error), std::string::npos)
          << "\"" << c.text << "\" gave \"" << error << "\", expected \"" << c.error << "\"";
    }
  }
}

TEST(SimOptions, FillsTheRecord) {
  SimOptions options;
  std::string error;
  ASSERT_EQ(sim_parse_options("chip=12c509,file=/x/y.chip,sense=high,pulses=0x3FE:7,"
                              "pulses=0xFFF:2,stuck=401,cal=0xC12,nochip,notify-fd=7,notify-at=3fe",
                              &options, &error),
            0)
      << error;
  EXPECT_EQ(options.device, SimDevice::Part12C509);
  EXPECT_EQ(options.file, "/x/y.chip");
  EXPECT_EQ(options.sense, SimSense::StuckHigh);
  ASSERT_EQ(options.slow.size(), 2u);
  EXPECT_EQ(options.slow[0].address, 0x3FE);
  EXPECT_EQ(options.slow[0].pulses, 7);
  EXPECT_EQ(options.slow[1].address, 0xFFF);
  ASSERT_EQ(options.stuck.size(), 1u);
  EXPECT_EQ(options.stuck[0], 0x401);
  EXPECT_EQ(options.calibration, 0xC12);
  EXPECT_TRUE(options.no_chip);
  EXPECT_EQ(options.notify_fd, 7);
  EXPECT_EQ(options.notify_at, 0x3FE);
}

TEST(SimOptions, DefaultsAndResetOnError) {
  SimOptions options;
  std::string error;
  ASSERT_EQ(sim_parse_options("", &options, &error), 0);
  EXPECT_EQ(options.device, SimDevice::Part12C508);
  EXPECT_TRUE(options.file.empty());
  EXPECT_FALSE(options.no_chip);
  EXPECT_EQ(options.sense, SimSense::FollowsVdd);
  EXPECT_EQ(options.calibration & 0xF00, 0xC00);  // a MOVLW
  EXPECT_EQ(options.notify_fd, -1);

  // The order of the items does not matter to the address check.
  EXPECT_EQ(sim_parse_options("pulses=0x3FF:2,chip=12c509", &options, &error), 0) << error;

  options.no_chip = true;
  EXPECT_EQ(sim_parse_options("chip=12c509,bogus=1", &options, &error), -1);
  EXPECT_EQ(options.device, SimDevice::Part12C508);
  EXPECT_FALSE(options.no_chip);
}

}  // namespace
