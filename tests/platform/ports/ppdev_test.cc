// The ppdev backend against a double of the kernel's ppdev driver: a port is
// opened and claimed at its first use, each refusal says what to do, and only
// a claimed port gets the last 0xFF and PPRELEASE.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/ports/ports.h"
#include "platform/ports/ports_test_hooks.h"
#include "support/ppdev_double.h"

namespace {

using Events = std::vector<std::string>;

class PpdevTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ports_test_reset();
    ports_test_use_virtual_clock();
    ppdev_double_clear();
    ppdev_double_install();
  }
  void TearDown() override {
    ports_close();
    EXPECT_EQ(ppdev_double_open_files(), 0);
    EXPECT_TRUE(ppdev_double_broken_rules().empty()) << ppdev_double_broken_rules()[0];
    unsetenv("PIC8PROG_LPT1");
    unsetenv("PIC8PROG_LPT2");
    ports_test_reset();
    ppdev_double_clear();
  }
};

TEST_F(PpdevTest, AClaimedPortGetsTheLastOffAndIsReleasedAtExit) {
  PpdevNode& node = ppdev_double_add("/dev/parport0");
  ports_test_attach_named(1, "/dev/parport0");
  EXPECT_TRUE(node.events.empty()) << "opened before its first use";
  EXPECT_EQ(ports_lpt_notice(1), "LPT1: parallel port /dev/parport0");
  outb(0x378, 0xF7);                   // VDD on
  EXPECT_EQ(inb(0x379) & 0x20, 0x20);  // the sense line follows
  EXPECT_EQ(inb(0x378), 0xF7);         // the data register reads back, no call
  EXPECT_TRUE(node.locked) << "a second pic8prog could not name this one";
  ports_close();
  EXPECT_FALSE(node.locked);
  EXPECT_EQ(node.events, (Events{"open", "PPEXCL", "PPCLAIM", "PPWDATA F7", "PPRSTATUS",
                                 "PPWDATA FF", "PPRELEASE", "close"}));
  EXPECT_EQ(ports_lpt_notice(1), "LPT1: nothing attached");
}

TEST_F(PpdevTest, EachRefusalSaysWhatToDoAndLeavesNothingAttached) {
  struct Case {
    const char* name;
    std::string path;
    std::function<void(PpdevNode&)> setup;
    bool seen_at_attach;  // refused before the node is opened
    std::string notice;
    Events events;
  };
  // clang-format off
  const Case cases[] = {
      {"no permission", "/dev/parport0", [](PpdevNode& n) { n.open_errno = EACCES; }, false,
       "LPT1: /dev/parport0: permission denied (add yourself to group lp)", {"open EACCES"}},
      // ENXIO from the exclusive claim: the kernel's parport tree tells lp
      // (registered as "lp" under devices/) from no port behind the node.
      {"lp holds the port", "/dev/parport0", [](PpdevNode& n) { n.lp_holds_port = true; }, false,
       "LPT1: /dev/parport0 is held by another driver, the printer driver lp: "
       "sudo rmmod lp (or blacklist lp)",
       {"open", "PPEXCL", "PPCLAIM ENXIO", "close"}},
      {"no port behind the node", "/dev/parport0", [](PpdevNode& n) { n.no_port = true; }, false,
       "LPT1: /dev/parport0: no parallel port behind it (the kernel knows no parport0: load "
       "parport_pc, or the driver of a card)",
       {"open", "PPEXCL", "PPCLAIM ENXIO", "close"}},
      {"another pic8prog", "/dev/parport0", [](PpdevNode& n) { n.locked_by_pid = 4321; }, false,
       "LPT1: /dev/parport0 is held by another pic8prog (process 4321): end that one first",
       {"open", "lock EAGAIN", "close"}},
      {"busy", "/dev/parport0", [](PpdevNode& n) { n.claim_errno = EBUSY; }, false,
       "LPT1: /dev/parport0 is held by another program, perhaps another pic8prog",
       {"open", "PPEXCL", "PPCLAIM EBUSY", "close"}},
      {"the printer driver's node", "/dev/lp0", [](PpdevNode& n) { n.ppdev = false; }, false,
       "LPT1: /dev/lp0 is not a ppdev parallel port node (no /dev/parport* node exists)",
       {"open", "PPEXCL ENOTTY", "close"}},
      {"no port at all", "/dev/null",
       [](PpdevNode& n) {
         n.ppdev = false;
         ppdev_double_add("/dev/parport0");
       },
       false, "LPT1: /dev/null is not a ppdev parallel port node (found /dev/parport0)",
       {"open", "PPEXCL ENOTTY", "close"}},
      {"USB printer adapter", "/dev/usb/lp0", [](PpdevNode&) {}, true,
       "LPT1: /dev/usb/lp0 is not a ppdev parallel port: a USB printer adapter cannot drive a "
       "programmer box; use a mainboard port or a PCI/PCIe parallel card",
       {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    ppdev_double_clear();
    PpdevNode& node = ppdev_double_add(c.path);
    c.setup(node);
    ports_test_attach_named(1, c.path);
    if (!c.seen_at_attach) {
      EXPECT_EQ(ports_lpt_notice(1), "LPT1: parallel port " + c.path) << c.name;
    }
    outb(0x378, 0xF7);
    EXPECT_EQ(inb(0x379), 0xFF) << c.name << ": nothing attached reads high";
    EXPECT_EQ(ports_lpt_notice(1), c.notice) << c.name;
    // Tried once: later accesses do not knock again.
    outb(0x378, 0xFF);
    ports_close();
    EXPECT_EQ(node.events, c.events) << c.name;
    EXPECT_TRUE(ppdev_double_broken_rules().empty())
        << c.name << ": " << ppdev_double_broken_rules()[0];
  }
}

TEST_F(PpdevTest, ANodeThatDoesNotExistIsNamedWithTheNodesThatDo) {
  const struct {
    std::vector<std::string> present;
    std::string notice;
  } cases[] = {
      {{},
       "LPT1: /dev/parport7: no such node (no /dev/parport* node exists; sudo modprobe ppdev "
       "makes the nodes)"},
      {{"/dev/parport0", "/dev/parport2", "/dev/lp0"},
       "LPT1: /dev/parport7: no such node (found /dev/parport0, /dev/parport2; sudo modprobe "
       "ppdev makes the nodes)"},
  };
  for (const auto& c : cases) {
    ppdev_double_clear();
    for (const std::string& node : c.present) ppdev_double_add(node);
    ports_test_attach_named(1, "/dev/parport7");
    EXPECT_EQ(ports_lpt_notice(1), c.notice);
  }
}

TEST_F(PpdevTest, APortNeverUsedIsNeverOpenedWrittenOrClaimed) {
  PpdevNode& lpt1 = ppdev_double_add("/dev/parport0");
  PpdevNode& lpt2 = ppdev_double_add("/dev/parport1");
  // The defaults when both nodes exist.
  unsetenv("PIC8PROG_LPT1");
  unsetenv("PIC8PROG_LPT2");
  ports_open_from_environment();
  EXPECT_EQ(ports_lpt_notice(2), "LPT2: parallel port /dev/parport1");
  outb(0x378, 0xFF);
  inb(0x379);
  ports_emergency_off();
  ports_close();
  EXPECT_TRUE(lpt2.events.empty()) << lpt2.events[0];
  // The lines of a port just claimed are not known (parport_pc leaves 0x00,
  // VDD and VPP on): VPP off with VDD on first, then 0xFF.
  EXPECT_EQ(lpt1.events, (Events{"open", "PPEXCL", "PPCLAIM", "PPWDATA F7", "PPWDATA FF",
                                 "PPRSTATUS", "PPWDATA FF", "PPWDATA FF", "PPRELEASE", "close"}));
}

TEST_F(PpdevTest, EmergencyOffWritesOnlyToAClaimedPort) {
  PpdevNode& lpt1 = ppdev_double_add("/dev/parport0");
  PpdevNode& lpt2 = ppdev_double_add("/dev/parport1");
  ports_test_attach_named(1, "/dev/parport0");
  ports_test_attach_named(2, "/dev/parport1");
  outb(0x278, 0xF3);
  ports_emergency_off();
  EXPECT_TRUE(lpt1.events.empty()) << lpt1.events[0];
  EXPECT_EQ(lpt2.events.back(), "PPWDATA FF");
}

}  // namespace
