// Direct port I/O against a double of ioperm and the port instructions: the
// base address written, the port given back, and what each refusal tells the
// user to do.
#include "platform/ports/direct_io.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "platform/ports/ports.h"
#include "platform/ports/ports_test_hooks.h"
#include "support/scratch_dir.h"

namespace {

// What the program asked of the kernel and the ports, one line each:
// "ioperm D010 3 on", "out D010 F3", "in D011".
std::vector<std::string> Calls;
int IopermErrno = 0;
bool Root = true;
std::string Lockdown;

void log(const char* format, unsigned a, unsigned b = 0) {
  char text[48];
  std::snprintf(text, sizeof text, format, a, b);
  Calls.push_back(text);
}

int double_ioperm(unsigned long from, unsigned long count, int on) {
  char text[48];
  std::snprintf(text, sizeof text, "ioperm %lX %lu %s", from, count, on ? "on" : "off");
  Calls.push_back(text);
  if (on && IopermErrno) {
    errno = IopermErrno;
    return -1;
  }
  return 0;
}
void double_write(std::uint16_t port, std::uint8_t value) { log("out %X %02X", port, value); }
std::uint8_t double_read(std::uint16_t port) {
  log("in %X", port);
  return 0x5A;
}
bool double_is_root() { return Root; }
std::string double_lockdown() { return Lockdown; }
std::string SystemRoot;
std::string double_system_root() { return SystemRoot; }

const DirectIoCalls Double = {double_ioperm,  double_write,    double_read,
                              double_is_root, double_lockdown, double_system_root};

// /proc/ioports as the kernel writes it for root (four hex digits a side, two
// spaces of indent a level): the mainboard's ports at 0x378 and 0x278, a PCI
// parallel card at 0xe000 with parport_pc on it, another at 0xd010 that no
// driver took.
const char Ioports[] =
    "0000-0cf7 : PCI Bus 0000:00\n"
    "  0000-001f : dma1\n"
    "  0040-0043 : timer0\n"
    "  0060-0060 : keyboard\n"
    "  01f0-01f7 : 0000:00:1f.2\n"
    "    01f0-01f7 : ata_piix\n"
    "  0278-027a : parport1\n"
    "  0378-037a : parport0\n"
    "  03f8-03ff : serial\n"
    "  0778-077a : parport0\n"
    "0cf8-0cff : PCI conf1\n"
    "0d00-ffff : PCI Bus 0000:00\n"
    "  d000-dfff : PCI Bus 0000:06\n"
    "    d010-d017 : 0000:06:00.0\n"
    "  e000-efff : PCI Bus 0000:05\n"
    "    e000-e007 : 0000:05:00.0\n"
    "      e000-e002 : parport2\n"
    "    e010-e017 : 0000:05:00.0\n"
    "      e010-e012 : parport2\n";

class DirectIoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ports_test_reset();
    ports_test_use_virtual_clock();
    Calls.clear();
    IopermErrno = 0;
    Root = true;
    Lockdown.clear();
    SystemRoot = tree_.dir();
    file("/proc/ioports", Ioports);
    file("/proc/sys/dev/parport/parport2/base-addr", "57344\t57360\n");
    std::string card = "/sys/bus/pci/devices/0000:06:00.0";
    file(card + "/class", "0x070102\n");
    file(card + "/vendor", "0x1c00\n");
    file(card + "/device", "0x3050\n");
    file(card + "/resource",
         "0x00000000f7d00000 0x00000000f7d00fff 0x0000000000040200\n"
         "0x000000000000d010 0x000000000000d017 0x0000000000040101\n");
    ports_test_use_direct_io_calls(&Double);
  }
  void TearDown() override { ports_test_reset(); }
  void file(const std::string& rel, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(tree_.dir() + rel).parent_path());
    ScratchDir::write_file(tree_.dir() + rel, text);
  }
  ScratchDir tree_;
};

using Lines = std::vector<std::string>;

TEST_F(DirectIoTest, TheBackendUsesTheRealBaseWhileTheProgramKeepsItsOwn) {
  struct Case {
    int lpt;
    const char* choice;
    const char* base;
    const char* status;
    std::string notice;
  };
  const Case cases[] = {
      {1, "io", "378", "379", "LPT1: parallel port at 0x378 (direct I/O)"},
      {2, "io", "278", "279", "LPT2: parallel port at 0x278 (direct I/O)"},
      {1, "io:0xd010", "D010", "D011", "LPT1: parallel port at 0xD010 (direct I/O)"},
      {2, "io:E000", "E000", "E001", "LPT2: parallel port at 0xE000 (direct I/O)"},
  };
  for (const Case& c : cases) {
    Calls.clear();
    ports_test_attach_named(c.lpt, c.choice);
    EXPECT_EQ(ports_lpt_notice(c.lpt), c.notice) << c.choice;
    std::uint16_t data = c.lpt == 1 ? 0x378 : 0x278;
    outb(data, 0xF3);
    EXPECT_EQ(inb(static_cast<std::uint16_t>(data + 1)), 0x5A) << c.choice;
    ports_emergency_off();
    ports_close();
    std::string b = c.base;
    EXPECT_EQ(Calls, (Lines{"ioperm " + b + " 3 on", "out " + b + " F3",
                            std::string("in ") + c.status, "out " + b + " F7", "out " + b + " FF",
                            "out " + b + " FF", "ioperm " + b + " 3 off"}))
        << c.choice;
  }
}

// The lines of a port just taken are not known (the kernel's parport_pc
// leaves 0x00 there: VDD and VPP on), so a first write that switches the
// box off goes in the chip's order: VPP off with VDD on (0xF7), more than
// 100 timer ticks, then 0xFF. A port whose lines are known gets one write.
TEST_F(DirectIoTest, TheFirstSwitchOffGoesVppFirst) {
  std::string trace = tree_.path("trace");
  ASSERT_EQ(ports_test_open_trace(trace), 0);
  ports_test_attach_named(1, "io");
  outb(0x378, 0xFF);
  outb(0x378, 0xFF);
  ports_close();
  // The second write and the one of ports_close find the lines known.
  EXPECT_EQ(Calls, (Lines{"ioperm 378 3 on", "out 378 F7", "out 378 FF", "out 378 FF", "out 378 FF",
                          "ioperm 378 3 off"}));
  std::vector<std::uint64_t> times;
  std::istringstream lines(ScratchDir::read_file(trace));
  for (std::string line; std::getline(lines, line);) times.push_back(std::stoull(line));
  ASSERT_EQ(times.size(), 4u) << ScratchDir::read_file(trace);
  EXPECT_GE(times[1] - times[0], 84u) << "VDD less than 100 ticks after VPP";
}

TEST_F(DirectIoTest, EachRefusalSaysWhatToDo) {
  struct Case {
    const char* name;
    int err;
    bool root;
    const char* lockdown;
    std::string notice;
  };
  const Case cases[] = {
      {"not root", EPERM, false, "",
       "LPT1: io at 0x378: direct port access needs root; run as root, or use /dev/parportN "
       "(ppdev)"},
      {"root, kernel locked down", EPERM, true, "none [integrity] confidentiality\n",
       "LPT1: io at 0x378: the kernel is locked down (Secure Boot) and refuses direct port access; "
       "use /dev/parportN (ppdev)"},
      {"root, lockdown file unreadable", EPERM, true, "",
       "LPT1: io at 0x378: refused even to root (a locked-down kernel, or no CAP_SYS_RAWIO); "
       "use /dev/parportN (ppdev)"},
      {"root, not locked down", EPERM, true, "[none] integrity confidentiality\n",
       "LPT1: io at 0x378: refused even to root (a locked-down kernel, or no CAP_SYS_RAWIO); "
       "use /dev/parportN (ppdev)"},
      {"no ioperm in the kernel", ENOSYS, true, "",
       "LPT1: io at 0x378: this kernel or machine has no direct port access; "
       "use /dev/parportN (ppdev)"},
  };
  for (const Case& c : cases) {
    Calls.clear();
    IopermErrno = c.err;
    Root = c.root;
    Lockdown = c.lockdown;
    ports_test_attach_named(1, "io");
    EXPECT_EQ(ports_lpt_notice(1), c.notice) << c.name;
    outb(0x378, 0xF3);
    EXPECT_EQ(inb(0x379), 0xFF) << c.name;
    ports_emergency_off();
    ports_close();
    EXPECT_EQ(Calls, (Lines{"ioperm 378 3 on"})) << c.name << ": a refused port is never touched";
  }
}

TEST_F(DirectIoTest, ABaseThatCannotBeAParallelPortIsRefused) {
  struct Case {
    const char* choice;
    const char* why;
  };
  const Case cases[] = {
      {"io:", "the base must be a hex port address"},
      {"io:0x", "the base must be a hex port address"},
      {"io:xyz", "the base must be a hex port address"},
      {"io:-378", "the base must be a hex port address"},
      {"io:0x10000", "the base must be a hex port address"},
      {"io:0x61", "no parallel port can be there"},  // the mainboard's own ports
      {"io:FFFE", "no parallel port can be there"},  // the registers would pass 0xFFFF
  };
  for (const Case& c : cases) {
    ports_test_attach_named(1, c.choice);
    EXPECT_NE(ports_lpt_notice(1).find(c.why), std::string::npos)
        << c.choice << ": " << ports_lpt_notice(1);
    EXPECT_EQ(ports_lpt_notice(1).rfind(std::string("LPT1: ") + c.choice + ": ", 0), 0u)
        << ports_lpt_notice(1);
  }
  EXPECT_TRUE(Calls.empty()) << Calls[0];
  // The bounds, where the system lists a parallel port.
  file("/proc/ioports", "0100-0102 : parport0\nfffd-ffff : parport1\n");
  ports_test_attach_named(1, "io:0x100");
  ports_test_attach_named(1, "io:fffd");
  EXPECT_EQ(Calls, (Lines{"ioperm 100 3 on", "ioperm 100 3 off", "ioperm FFFD 3 on"}));
}

// io:BASE drives only what the system lists as a parallel port: the first
// write of a run would otherwise put 0xFF on a serial port, a disk
// controller or the chipset's reset register. Refused before any access,
// ioperm included, naming what owns the range.
TEST_F(DirectIoTest, OnlyABaseTheSystemListsAsAParallelPortIsDriven) {
  const struct {
    const char* choice;
    std::string notice;  // after "LPT1: io at 0x...: "; empty: taken
  } cases[] = {
      {"io:0x3f8", "no parallel port at 0x3f8: 03f8-03ff is serial in /proc/ioports"},
      {"io:0x1f0", "no parallel port at 0x1f0: 01f0-01f7 is ata_piix in /proc/ioports"},
      {"io:0xcf9", "no parallel port at 0xcf9: 0cf8-0cff is PCI conf1 in /proc/ioports"},
      {"io:0x3bc", "no parallel port at 0x3bc: 0000-0cf7 is PCI Bus 0000:00 in /proc/ioports"},
      {"io:0xe010",
       "no parallel port at 0xe010: it is the extended control register of parport2, whose base "
       "is 0xe000"},
      {"io:0xe000", ""},
      {"io:0xd010", ""},  // a parallel card (class 0x0701) that no driver took
      {"io:0xd014", "no parallel port at 0xd014: d010-d017 is 0000:06:00.0 in /proc/ioports"},
      {"io:0x379", "no parallel port at 0x379: 0378-037a is parport0 in /proc/ioports"},
      {"io", ""},
  };
  for (const auto& c : cases) {
    Calls.clear();
    ports_test_attach_named(1, c.choice);
    std::string notice = ports_lpt_notice(1);
    if (c.notice.empty()) {
      EXPECT_EQ(notice.find("no parallel port"), std::string::npos) << c.choice << ": " << notice;
      EXPECT_EQ(Calls.size(), 1u) << c.choice;
    } else {
      EXPECT_NE(notice.find(": " + c.notice +
                            " (io drives only a port that the system lists as "
                            "parallel; pic8prog ports --test shows them)"),
                std::string::npos)
          << c.choice << ": " << notice;
      EXPECT_TRUE(Calls.empty()) << c.choice << ": " << Calls[0];
    }
    ports_close();
  }
  // A user who is not root sees every range of /proc/ioports as 0000-0000:
  // ioperm then refuses, and says that root is needed.
  file("/proc/ioports", "0000-0000 : PCI Bus 0000:00\n  0000-0000 : serial\n");
  Root = false;
  IopermErrno = EPERM;
  ports_test_attach_named(1, "io:0x3f8");
  EXPECT_NE(ports_lpt_notice(1).find("needs root"), std::string::npos) << ports_lpt_notice(1);
}

}  // namespace
