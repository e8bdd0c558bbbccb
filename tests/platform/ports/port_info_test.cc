// What the port test tells of the system, read from made-up /proc and /sys
// trees: the kernel's ports, the hardware and PCI cards under them, who holds
// a port, the node's group and the user's place in it.
#include "platform/ports/port_info.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/ports/parallel_cards.h"
#include "platform/ports/parallel_ranges.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

class PortInfoTest : public ::testing::Test {
 protected:
  void file(const std::string& rel, const std::string& text) {
    fs::create_directories(fs::path(root() + rel).parent_path());
    ScratchDir::write_file(root() + rel, text);
  }
  void link(const std::string& rel, const std::string& target) {
    fs::create_directories(fs::path(root() + rel).parent_path());
    fs::create_directory_symlink(target, root() + rel);
  }
  void dir(const std::string& rel) { fs::create_directories(root() + rel); }
  const std::string& root() const { return scratch_.dir(); }

  // parport0 on the mainboard with lp on it; parport1 on a PCI card; a
  // second card that no driver took.
  void two_ports_and_two_cards() {
    file("/proc/sys/dev/parport/parport0/base-addr", "888\t1912\n");
    file("/proc/sys/dev/parport/parport0/irq", "7\n");
    file("/proc/sys/dev/parport/parport0/dma", "-1\n");
    file("/proc/sys/dev/parport/parport0/modes", "PCSPP,TRISTATE,COMPAT,EPP,ECP\n");
    file("/proc/sys/dev/parport/parport0/devices/active", "lp\n");
    file("/proc/sys/dev/parport/parport0/devices/lp/timeslice", "200\n");
    // ppdev is not loaded: the port is found on the parport bus.
    link("/sys/bus/parport/devices/parport0", "../../../devices/pnp0/00:05/parport0");
    file("/proc/sys/dev/parport/parport1/base-addr", "57344\t57360\n");
    file("/proc/sys/dev/parport/parport1/irq", "-1\n");
    file("/proc/sys/dev/parport/parport1/dma", "-1\n");
    file("/proc/sys/dev/parport/parport1/modes", "PCSPP,TRISTATE\n");
    file("/proc/sys/dev/parport/parport1/devices/active", "none\n");
    file("/proc/sys/dev/parport/default/spintime", "500\n");
    link("/sys/class/ppdev/parport1/device", "../../../0000:05:00.0");
    pci_card("0000:05:00.0", "0x070101",
             "0x000000000000e000 0x000000000000e007 0x0000000000040101\n"
             "0x000000000000e010 0x000000000000e017 0x0000000000040101\n",
             "parport_pc");
    pci_card("0000:06:00.0", "0x070102",
             "0x00000000f7d00000 0x00000000f7d00fff 0x0000000000040200\n"
             "0x000000000000d010 0x000000000000d017 0x0000000000040101\n",
             "");
    file("/sys/bus/pci/devices/0000:00:1f.3/class", "0x040300\n");  // sound: not a port
    for (const char* module : {"parport_pc", "ppdev", "lp"})
      dir(std::string("/sys/module/") + module);
    file("/sys/kernel/security/lockdown", "[none] integrity confidentiality\n");
    file("/proc/sys/kernel/sched_rt_runtime_us", "950000\n");
    file("/proc/sys/kernel/sched_rt_period_us", "1000000\n");
  }

  void pci_card(const std::string& address, const std::string& cls, const std::string& resource,
                const std::string& driver) {
    std::string d = "/sys/bus/pci/devices/" + address;
    file(d + "/class", cls + "\n");
    file(d + "/vendor", "0x1c00\n");
    file(d + "/device", "0x3050\n");
    file(d + "/resource", resource);
    if (!driver.empty()) link(d + "/driver", "../../../bus/pci/drivers/" + driver);
  }

  ScratchDir scratch_;
};

TEST_F(PortInfoTest, ANodeOnTheMainboardHeldByLp) {
  two_ports_and_two_cards();
  file("/dev/parport0", "");
  fs::permissions(root() + "/dev/parport0", fs::perms(0660));
  std::string gid = std::to_string(getegid());
  file("/etc/group", "lp:x:" + gid + ":\n");
  UserIds user{4242, 4242, {static_cast<unsigned>(getegid())}};
  SystemFacts facts = port_info_read_system(root());
  NodeFacts node = port_info_read_node(root(), "/dev/parport0", user);
  EXPECT_EQ(port_info_lines(facts, "/dev/parport0", &node),
            (Lines{"/dev/parport0: group lp, mode 660; you are in group lp",
                   "parport0: base 0x378 (0x778), irq 7, modes PCSPP,TRISTATE,COMPAT,EPP,ECP",
                   "parport0 is on the mainboard (ACPI/PnP device 00:05)",
                   "parport0 is held by lp (the printer driver: sudo rmmod lp)",
                   "PCI card 0000:05:00.0 (1c00:3050, bidirectional), I/O 0xe000-0xe007 "
                   "0xe010-0xe017, driver parport_pc",
                   "PCI card 0000:06:00.0 (1c00:3050, ECP), I/O 0xd010-0xd017, no driver bound, so "
                   "no /dev/parportN comes of it; io:0xd010 drives it as root",
                   "drivers loaded: parport_pc, ppdev, lp", "kernel lockdown: none",
                   "real-time throttling is on: real-time processes get at most 950000 us of "
                   "every 1000000 us (/proc/sys/kernel/sched_rt_runtime_us); pic8prog sleeps "
                   "through its long waits and stays far below that"}));
  file("/proc/sys/kernel/sched_rt_runtime_us", "-1\n");
  facts = port_info_read_system(root());
  EXPECT_EQ(port_info_lines(facts, "/dev/parport0", &node).back(),
            "real-time throttling is off (sched_rt_runtime_us -1)");
}

TEST_F(PortInfoTest, APortOnAPciCardAndAnIoBase) {
  two_ports_and_two_cards();
  file("/.dockerenv", "");
  file("/sys/kernel/security/lockdown", "none [integrity] confidentiality\n");
  SystemFacts facts = port_info_read_system(root());
  NodeFacts missing = port_info_read_node(root(), "/dev/parport1", {});
  Lines lines = port_info_lines(facts, "/dev/parport1", &missing);
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(Lines(lines.begin(), lines.begin() + 5),
            (Lines{"/dev/parport1: no such node",
                   "parport1: base 0xe000 (0xe010), no irq, modes PCSPP,TRISTATE",
                   "parport1 is on PCI card 0000:05:00.0",
                   "PCI card 0000:05:00.0 (1c00:3050, bidirectional), I/O 0xe000-0xe007 "
                   "0xe010-0xe017, driver parport_pc",
                   "no driver holds parport1"}));
  EXPECT_EQ(lines[lines.size() - 2],
            "kernel lockdown: integrity (io cannot be used; /dev/parportN can)");
  EXPECT_EQ(lines[lines.size() - 3],
            "running in a container (docker): the port must be passed in, e.g. --device "
            "/dev/parport0");

  // A base of the kernel's ports, a base on the card without a driver, and
  // the simulated box.
  const struct {
    const char* choice;
    std::string first;
  } cases[] = {
      {"io:0x378", "parport0 of the kernel is at 0x378: /dev/parport0 drives it without root"},
      {"io:0xd010",
       "no port of the kernel is at 0xd010; the kernel knows parport0 at 0x378, "
       "parport1 at 0xe000"},
      {"sim", "the kernel knows parport0 at 0x378, parport1 at 0xe000"},
  };
  for (const auto& c : cases) {
    Lines l = port_info_lines(facts, c.choice, nullptr);
    ASSERT_FALSE(l.empty()) << c.choice;
    EXPECT_EQ(l[0], c.first) << c.choice;
  }
  Lines io = port_info_lines(facts, "io:0xd010", nullptr);
  EXPECT_EQ(std::count_if(io.begin(), io.end(),
                          [](const std::string& s) { return s.find("0000:06:00.0") == 9; }),
            1)
      << "the card that holds the base is named once";
}

// A multi-I/O card of the kernel's parport_serial driver: its UARTs come
// first, and the parallel port is the BAR the driver's table names, whatever
// the card's class. io: takes that range and refuses the UART's.
TEST_F(PortInfoTest, AMultiIoCardsParallelPortIsTheRangeTheKernelTakes) {
  std::string d = "/sys/bus/pci/devices/0000:07:00.0";
  file(d + "/class", "0x070002\n");  // a serial controller by its class
  file(d + "/vendor", "0x9710\n");
  file(d + "/device", "0x9835\n");
  file(d + "/subsystem_vendor", "0x1000\n");
  file(d + "/subsystem_device", "0x0012\n");
  const char* unused = "0x0000000000000000 0x0000000000000000 0x0000000000000000\n";
  file(d + "/resource", std::string("0x000000000000c000 0x000000000000c007 0x0000000000040101\n") +
                            "0x000000000000c008 0x000000000000c00f 0x0000000000040101\n" +
                            "0x000000000000c010 0x000000000000c017 0x0000000000040101\n" +
                            "0x000000000000c018 0x000000000000c01f 0x0000000000040101\n" + unused +
                            "0x00000000f7c00000 0x00000000f7c00fff 0x0000000000040200\n" + unused);
  file("/proc/ioports",
       "0d00-ffff : PCI Bus 0000:00\n"
       "  c000-cfff : PCI Bus 0000:07\n"
       "    c000-c007 : 0000:07:00.0\n"
       "    c008-c00f : 0000:07:00.0\n"
       "    c010-c017 : 0000:07:00.0\n"
       "    c018-c01f : 0000:07:00.0\n");
  SystemFacts facts = port_info_read_system(root());
  ASSERT_EQ(facts.cards.size(), 1u);
  EXPECT_EQ(port_info_lines(facts, "sim", nullptr),
            (Lines{"the kernel knows no parallel port (sudo modprobe parport_pc)",
                   "PCI card 0000:07:00.0 (9710:9835, multi-I/O), I/O 0xc000-0xc007 "
                   "0xc008-0xc00f 0xc010-0xc017 0xc018-0xc01f, the parallel port is BAR 2 at "
                   "0xc010, no driver bound, so no /dev/parportN comes of it; io:0xc010 drives "
                   "it as root",
                   "drivers loaded: none of parport_pc, ppdev, lp"}));
  EXPECT_EQ(parallel_io_base_problem(root(), 0xc010), "");
  EXPECT_EQ(parallel_io_base_problem(root(), 0xc000),
            "no parallel port at 0xc000: c000-c007 is 0000:07:00.0 in /proc/ioports");
  // Another card of the same chip whose subsystem says nothing of a port is
  // not taken for one.
  EXPECT_TRUE(parallel_bars_of_card(0x9710, 0x9900, 0xA000, 0x1000).empty());
  EXPECT_EQ(parallel_bars_of_card(0x9710, 0x9855, 0x1000, 0x0020), (std::vector<int>{0, 2}));
}

TEST_F(PortInfoTest, TheUsersPlaceInTheNodesGroup) {
  file("/dev/parport0", "");
  std::string gid = std::to_string(getegid());
  file("/etc/passwd", "root:x:0:0::/root:/bin/sh\nalice:x:4242:4242::/home/alice:/bin/sh\n");
  UserIds in_group{4242, 4242, {static_cast<unsigned>(getegid())}};
  UserIds outside{4242, 4242, {}};
  const struct {
    const char* name;
    unsigned mode;
    std::string members;
    UserIds user;
    std::string says;
  } cases[] = {
      {"in the group", 0660, "", in_group, "mode 660; you are in group lp"},
      {"added since the login", 0660, "bob,alice", outside,
       "mode 660; you were added to group lp after this login began: log in again (or newgrp lp)"},
      {"not in it", 0660, "bob", outside,
       "mode 660; you are not in group lp: sudo usermod -aG lp $USER, then log in again"},
      {"in it, but the group may not write", 0640, "", in_group,
       "mode 640; you are in group lp, but it may not read and write the node: sudo chmod g+rw "
       "/dev/parport0"},
      {"open to all", 0666, "", outside, "mode 666; you may use it"},
      {"root", 0660, "", {0, 0, {}}, "mode 660; you are root"},
  };
  for (const auto& c : cases) {
    fs::permissions(root() + "/dev/parport0", fs::perms(c.mode));
    file("/etc/group", "lp:x:" + gid + ":" + c.members + "\n");
    NodeFacts node = port_info_read_node(root(), "/dev/parport0", c.user);
    Lines lines = port_info_lines(SystemFacts{}, "/dev/parport0", &node);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "/dev/parport0: group lp, " + c.says) << c.name;
  }
}

TEST_F(PortInfoTest, ASystemWithoutPortsSaysWhatToLoad) {
  SystemFacts facts = port_info_read_system(root());
  NodeFacts node = port_info_read_node(root(), "/dev/parport0", {});
  EXPECT_EQ(port_info_lines(facts, "/dev/parport0", &node),
            (Lines{"/dev/parport0: no such node (ppdev is not loaded: sudo modprobe ppdev)",
                   "no parport0: the kernel knows no parallel port (sudo modprobe parport_pc)",
                   "drivers loaded: none of parport_pc, ppdev, lp"}));
}

}  // namespace
