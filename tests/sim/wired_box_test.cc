// The simulated box wired by a definition: the classic definition's wires
// give the simulator's own classic circuit exactly, and the port's pins are
// read through its own inversions.
#include "sim/wired_box.h"

#include <gtest/gtest.h>

namespace {

TEST(WiredBox, TheClassicDefinitionWiresTheClassicCircuitAsItIs) {
  const BoxDefinition& classic = box_classic();
  for (unsigned low = 0; low < 32; ++low) {
    std::uint8_t data = static_cast<std::uint8_t>(0xE0 | low);
    EXPECT_EQ(sim_wired_data(classic,
                             [data](const BoxLine& l) { return sim_port_pin_high(l, data, 0x00); }),
              data);
  }
  // The classic circuit's status: bits 0-4 and 6 read 1, 5 sense, 7 data.
  for (unsigned status : {0x5Fu, 0x7Fu, 0xDFu, 0xFFu})
    EXPECT_EQ(sim_port_status(classic, static_cast<std::uint8_t>(status)), status);
}

TEST(WiredBox, ControlPinsAreTheRegisterThroughThePortsInversions) {
  BoxLine strobe{BoxPort::Control, 0, false, 1};
  BoxLine init{BoxPort::Control, 2, false, 1};
  BoxLine select_in{BoxPort::Control, 3, false, 1};
  EXPECT_FALSE(sim_port_pin_high(strobe, 0xFF, 0x01));
  EXPECT_TRUE(sim_port_pin_high(strobe, 0xFF, 0x00));
  EXPECT_TRUE(sim_port_pin_high(init, 0x00, 0x04));
  EXPECT_TRUE(sim_port_pin_high(select_in, 0x00, 0x00));
}

TEST(WiredBox, WithoutADriveLineDataOutIsAnOpenCollectorDriver) {
  BoxDefinition box;
  std::string error;
  ASSERT_EQ(box_definition_parse("vdd = data 3 low\nvpp = data 2 low\nclock = data 1 low\n"
                                 "data-out = data 4\ndata-in = status 7 low\nsense = status 5\n",
                                 "oc.box", &box, &error),
            0)
      << error;
  auto wired = [&box](std::uint8_t data) {
    return sim_wired_data(box, [data](const BoxLine& l) { return sim_port_pin_high(l, data, 0); });
  };
  EXPECT_EQ(wired(0xF3) & 0x11, 0x11) << "pin high: released";
  EXPECT_EQ(wired(0xE3) & 0x11, 0x10) << "pin low: a 0 driven";
}

}  // namespace
