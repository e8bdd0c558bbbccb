// A parallel port driving a box wired otherwise than the classic box: the
// control register through ppdev's PPWCONTROL and through io at BASE+2, with
// the port's inversion of strobe, VPP's register first on the way off, and a
// GPIO box refused on a parallel port.
#include "platform/box/wired_backend.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/ports/direct_io.h"
#include "platform/ports/ports.h"
#include "platform/ports/ports_test_hooks.h"
#include "support/box_examples.h"
#include "support/ppdev_double.h"
#include "support/scratch_dir.h"

namespace {

using Events = std::vector<std::string>;

class WiredTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ports_test_reset();
    ports_test_use_virtual_clock();
    ppdev_double_clear();
    ppdev_double_install();
  }
  void TearDown() override {
    ports_close();
    EXPECT_TRUE(ppdev_double_broken_rules().empty()) << ppdev_double_broken_rules()[0];
    ports_test_reset();
    ppdev_double_clear();
  }
};

// vpp-control.box: VPP on pin 1 (strobe, control bit 0, inverted by the
// port), active low; so the register bit is 1 while VPP is on.
TEST_F(WiredTest, VppOnAControlLineGoesThroughPpwcontrolAndOffFirst) {
  PpdevNode& node = ppdev_double_add("/dev/parport0");
  ports_use_box(box_example("vpp-control"));
  ports_test_attach_named(1, "/dev/parport0");
  outb(0x378, 0xF7);  // VDD on
  EXPECT_EQ(inb(0x379) & 0x20, 0x20) << "the sense line follows VDD";
  outb(0x378, 0xF3);  // VPP on
  outb(0x378, 0xF7);  // VPP off
  ports_close();
  EXPECT_EQ(node.events, (Events{"open", "PPEXCL", "PPCLAIM", "PPWCONTROL 04", "PPWDATA F7",
                                 "PPRSTATUS", "PPWDATA F7", "PPWCONTROL 05", "PPWCONTROL 04",
                                 "PPWDATA F7", "PPWDATA FF", "PPRELEASE", "close"}));
  // The claim put the port's idle state back before the first write: strobe
  // clear, pin 1 high, VPP off.
  EXPECT_EQ(node.control_at_claim, std::vector<std::uint8_t>{0x0C});
}

TEST_F(WiredTest, TheEmergencyOffWritesVppsRegisterFirst) {
  PpdevNode& node = ppdev_double_add("/dev/parport0");
  ports_use_box(box_example("vpp-control"));
  ports_test_attach_named(1, "/dev/parport0");
  outb(0x378, 0xF7);
  outb(0x378, 0xF3);
  node.events.clear();
  ports_test_use_monotonic_clock();
  ports_emergency_off();
  ASSERT_GE(node.events.size(), 4u);
  EXPECT_EQ(node.events[0], "PPWCONTROL 04") << "VPP off before anything else";
  EXPECT_EQ(node.events.back(), "PPWDATA FF");
  EXPECT_EQ(node.last_control, 0x04);
}

// A box with VDD and VPP active high: the port's data register carries them
// with the classic polarity turned round; the link's own bytes are unchanged.
TEST_F(WiredTest, AnActiveHighBoxGetsItsOwnLevels) {
  PpdevNode& node = ppdev_double_add("/dev/parport0");
  node.status = [](std::uint8_t data) -> std::uint8_t { return (data & 0x08) ? 0x20 : 0x00; };
  ports_use_box(box_example("active-high"));
  ports_test_attach_named(1, "/dev/parport0");
  outb(0x378, 0xFF);
  outb(0x378, 0xF7);
  EXPECT_EQ(inb(0x379) & 0x20, 0x20);
  EXPECT_EQ(inb(0x378), 0xF7) << "the data register reads back what the link wrote";
  outb(0x378, 0xF3);
  EXPECT_EQ(node.last_data, 0xFF);
  ports_close();
  EXPECT_EQ(node.last_data, 0xF3) << "off: VDD and VPP pins low";
}

TEST_F(WiredTest, ControlLinesThroughDirectIoAreAtBasePlusTwo) {
  static std::vector<std::string> calls;
  static std::string root;
  calls.clear();
  ScratchDir tree;
  std::filesystem::create_directories(tree.path("proc"));
  ScratchDir::write_file(tree.path("proc/ioports"), "0378-037a : parport0\n");
  root = tree.dir();
  static const DirectIoCalls io = {[](unsigned long, unsigned long, int) { return 0; },
                                   [](std::uint16_t port, std::uint8_t value) {
                                     char text[32];
                                     std::snprintf(text, sizeof text, "out %X %02X", port, value);
                                     calls.push_back(text);
                                   },
                                   [](std::uint16_t) -> std::uint8_t { return 0x7F; },
                                   [] { return true; },
                                   [] { return std::string(); },
                                   [] { return root; }};
  ports_test_use_direct_io_calls(&io);
  ports_use_box(box_example("vpp-control"));
  ports_test_attach_named(1, "io");
  outb(0x378, 0xF7);
  outb(0x378, 0xF3);
  // What the control register held before is not known (a box left on may
  // have VPP on through it): VPP off goes first, before VDD comes on.
  EXPECT_EQ(calls, (Events{"out 37A 04", "out 378 F7", "out 378 F7", "out 37A 05"}));
}

TEST_F(WiredTest, AGpioBoxIsRefusedOnAParallelPort) {
  PpdevNode& node = ppdev_double_add("/dev/parport0");
  ports_use_box(box_example("raspberry-pi"));
  ports_test_attach_named(1, "/dev/parport0");
  outb(0x378, 0xF7);
  EXPECT_EQ(ports_lpt_notice(1),
            "LPT1: PIC8PROG_LPT1=/dev/parport0: the box raspberry-pi is wired to GPIO lines; name "
            "its chip, e.g. gpio:/dev/gpiochip0");
  EXPECT_TRUE(node.events.empty());
}

}  // namespace
