// From the link's register language to a box's lines and back: the classic
// box is the identity, and other wirings put each signal on its own line
// with its own polarity and the port's inversions.
#include "platform/box/box_wiring.h"

#include <gtest/gtest.h>

#include "platform/box/box_definition.h"

namespace {

BoxDefinition parse(const std::string& text) {
  BoxDefinition box;
  std::string error;
  EXPECT_EQ(box_definition_parse(text, "test.box", &box, &error), 0) << error;
  return box;
}

// The link keeps bits 5-7 of its data byte at 1.
TEST(BoxWiring, TheClassicBoxGetsTheLinksBytesAsTheyAre) {
  const BoxDefinition& classic = box_classic();
  for (unsigned low = 0; low < 32; ++low) {
    std::uint8_t latch = static_cast<std::uint8_t>(0xE0 | low);
    BoxLevels levels = box_levels_from_latch(latch);
    EXPECT_EQ(box_data_register(classic, levels), latch);
    EXPECT_EQ(box_control_register(classic, levels), 0x04) << "every control pin high";
  }
  for (unsigned status = 0; status < 256; ++status)
    EXPECT_EQ(box_link_status(classic, static_cast<std::uint8_t>(status)), status);
}

TEST(BoxWiring, EachSignalGoesToItsLineWithItsPolarity) {
  BoxDefinition box = parse(
      "vdd = data 7\nvpp = data 6\nclock = data 5\ndata-out = data 2\ndata-drive = data 3\n"
      "data-in = status 3\nsense = status 6 low\n");
  EXPECT_EQ(box.off_data, 0x13);  // VDD, VPP, clock, drive and data-out inactive
  struct Case {
    std::uint8_t latch;
    std::uint8_t data;
  };
  for (const Case& c : {Case{0xFF, 0x13}, Case{0xF7, 0x93}, Case{0xF3, 0xD3}, Case{0xF1, 0xF3},
                        Case{0xF2, 0xDB}, Case{0xE2, 0xDF}}) {
    SCOPED_TRACE(c.latch);
    EXPECT_EQ(box_data_register(box, box_levels_from_latch(c.latch)), c.data);
  }
  // Sense active low on pin 10 (status 6), data in on pin 15 (status 3).
  EXPECT_EQ(box_link_status(box, 0x00) & 0xA0, 0x20);
  EXPECT_EQ(box_link_status(box, 0x40) & 0xA0, 0x00);
  EXPECT_EQ(box_link_status(box, 0x08) & 0xA0, 0xA0);
}

TEST(BoxWiring, ControlLinesAreWrittenThroughThePortsInversions) {
  // Strobe (control 0) is inverted by the port, init (control 2) is not.
  BoxDefinition box = parse(
      "vdd = data 3 low\nvpp = control 0 low\nclock = control 2\ndata-out = data 4 low\n"
      "data-drive = data 0 low\ndata-in = status 7 low\nsense = status 5\n");
  EXPECT_TRUE(box.uses_control);
  // Off: VPP's pin 1 high (register bit 0 = 0), clock's pin 16 low.
  EXPECT_EQ(box_control_register(box, box_levels_from_latch(0xFF)), 0x00);
  // VPP on: pin 1 low, so strobe's register bit is 1.
  EXPECT_EQ(box_control_register(box, box_levels_from_latch(0xF3)), 0x01);
  // Clock high: pin 16 high, init's bit 1.
  EXPECT_EQ(box_control_register(box, box_levels_from_latch(0xF1)), 0x05);
  // Bits 2 and 1 of the data register now carry nothing: they stay at off's 1.
  EXPECT_EQ(box_data_register(box, box_levels_from_latch(0xF1)), 0xF7);
}

TEST(BoxWiring, AGpioBoxIsOneRequestOfItsLinesAndItsValuesAreBitmaps) {
  BoxDefinition box = parse(
      "vdd = gpio 17 low\nvpp = gpio 27\nclock = gpio 22 low\ndata-out = gpio 23 low\n"
      "data-drive = gpio 24 low\ndata-in = gpio 25 low\nsense = gpio 5\n");
  BoxGpioLines lines = box_gpio_lines(box);
  ASSERT_EQ(lines.count, 7u);
  EXPECT_EQ(lines.offset[0], 17u);
  EXPECT_EQ(lines.offset[6], 5u);
  EXPECT_EQ(lines.outputs, 0x1Fu);
  EXPECT_EQ(lines.inputs, 0x60u);
  // Off: VDD's line high, VPP's low, the rest at their classic levels (high).
  EXPECT_EQ(box_gpio_values(box, lines, box_levels_from_latch(0xFF)), 0x1Du);
  // Programming mode: VDD low, VPP high.
  EXPECT_EQ(box_gpio_values(box, lines, box_levels_from_latch(0xF3)), 0x1Eu);
  // Sense high, data in low: a 1.
  EXPECT_EQ(box_gpio_link_status(box, lines, 0x40), 0xFF);
  EXPECT_EQ(box_gpio_link_status(box, lines, 0x20), 0x5F);
}

TEST(BoxWiring, WithoutADriveLineDataOutIsReleasedHighWhileNotDriven) {
  BoxDefinition box = parse(
      "vdd = data 3 low\nvpp = data 2 low\nclock = data 1 low\ndata-out = data 4\n"
      "data-in = status 7 low\nsense = status 5\n");
  // Released (bit 0 set) with a 0 to send (bit 4 set): the pin goes high.
  EXPECT_EQ(box_data_register(box, box_levels_from_latch(0xF3)) & 0x10, 0x10);
  // Driven with a 0: low; with a 1: high.
  EXPECT_EQ(box_data_register(box, box_levels_from_latch(0xF2)) & 0x10, 0x00);
  EXPECT_EQ(box_data_register(box, box_levels_from_latch(0xE2)) & 0x10, 0x10);
}

}  // namespace
