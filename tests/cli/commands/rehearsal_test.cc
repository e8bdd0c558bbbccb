// pic8prog --rehearse program FILE on a ppdev port (a double of the kernel's
// driver with a box behind it), on the virtual clock: the whole run goes out
// on the wires with VPP held off, and its timing is judged.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/options/cli_option_table.h"
#include "platform/ports/ports.h"
#include "platform/ports/ports_test_hooks.h"
#include "support/in_process_command.h"
#include "support/port_recorder.h"
#include "support/ppdev_double.h"
#include "support/scratch_dir.h"
#include "support/startup_support.h"

namespace {

constexpr std::uint8_t VppOffBit = 0x04;

class RehearsalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fresh_program("/dev/parport0", "none", nullptr);
    ppdev_double_clear();
    ppdev_double_install();
    node_ = &ppdev_double_add("/dev/parport0");
    std::string words;
    for (int a = 0; a < 16; ++a) words += std::string{static_cast<char>(0x25 + a), '\x0A'};
    ScratchDir::write_file(scratch_.path("prog.obj"), words);
    ports_test_record(RecordLpt);
  }
  void TearDown() override {
    ports_test_record(0);
    ports_close();
    EXPECT_EQ(ppdev_double_open_files(), 0);
    EXPECT_TRUE(ppdev_double_broken_rules().empty()) << ppdev_double_broken_rules()[0];
    ports_test_reset();
    ppdev_double_clear();
  }
  int run(std::vector<std::string> args) {
    return run_command_line_here(std::move(args), &stderr_);
  }
  int rehearse(const char* device) {
    return run({"-d", device, "--rehearse", "program", scratch_.path("prog.obj")});
  }
  // The bytes that reached the port's data lines, in order.
  std::vector<std::uint8_t> wire_writes() const { return wire_writes(*node_); }
  static std::vector<std::uint8_t> wire_writes(const PpdevNode& node) {
    std::vector<std::uint8_t> bytes;
    unsigned value = 0;
    for (const std::string& event : node.events)
      if (std::sscanf(event.c_str(), "PPWDATA %X", &value) == 1)
        bytes.push_back(static_cast<std::uint8_t>(value));
    return bytes;
  }
  bool said(const std::string& text) const { return stderr_.find(text) != std::string::npos; }

  ScratchDir scratch_;
  PpdevNode* node_ = nullptr;
  std::string stderr_;
};

TEST_F(RehearsalTest, TheWholeRunReachesTheWiresWithVppOffAndPasses) {
  for (const char* device : {"12c508", "12c509"}) {
    SCOPED_TRACE(device);
    node_->events.clear();
    ports_test_clear_accesses();
    ports_test_set_port61(0x00);
    ASSERT_EQ(rehearse(device), 0) << stderr_;
    // The system control port as the run found it: every scope of the link
    // gave back what it set up.
    EXPECT_EQ(ports_test_port61(), 0x00);
    EXPECT_TRUE(said("timing: every minimum met; longest programming pulse ")) << stderr_;
    // The pulse as the chip's pins had it, Begin to End Programming: the
    // delay inside it and the End Programming command's six clocks on top,
    // at least 1 us an access on the virtual clock.
    double pulse = 0, wanted = 0;
    std::size_t at = stderr_.find("longest programming pulse ");
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(std::sscanf(stderr_.c_str() + at, "longest programming pulse %lf us (wanted %lf us)",
                          &pulse, &wanted),
              2)
        << stderr_;
    EXPECT_GE(pulse, wanted + 12) << stderr_;
    EXPECT_LT(pulse, wanted + 100) << stderr_;
    EXPECT_TRUE(said("VPP stayed off, the chip in the socket was not programmed")) << stderr_;
    EXPECT_FALSE(said("broken rule")) << stderr_;
    EXPECT_FALSE(said("warning")) << stderr_;

    // Byte for byte what the program wrote, bit 2 set in every one; the
    // program itself raised VPP, as for a chip it programs.
    std::vector<std::uint8_t> asked = ports_test_data_writes(0x378);
    std::vector<std::uint8_t> wires = wire_writes();
    ASSERT_EQ(wires.size(), asked.size());
    int vpp_asked = 0;
    for (std::size_t i = 0; i < wires.size(); ++i) {
      ASSERT_EQ(wires[i], asked[i] | VppOffBit) << "write " << i;
      vpp_asked += (asked[i] & VppOffBit) == 0;
    }
    EXPECT_GT(vpp_asked, 1000);
    ASSERT_GE(node_->events.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(node_->events.end() - 3, node_->events.end()),
              (std::vector<std::string>{"PPWDATA FF", "PPRELEASE", "close"}));
  }
}

// A box that switches VPP through the control register (pin 1, strobe):
// what is held off is that line, and the data register carries none of it.
TEST_F(RehearsalTest, VppHeldOffIsTheBoxDefinitionsVppLine) {
  std::string box = std::string(PIC8PROG_SOURCE_DIR) + "/boxes/vpp-control.box";
  ASSERT_EQ(run({"--box", box, "--rehearse", "program", scratch_.path("prog.obj")}), 0) << stderr_;
  EXPECT_TRUE(said("VPP stayed off, the chip in the socket was not programmed")) << stderr_;
  int controls = 0;
  unsigned value = 0;
  for (const std::string& event : node_->events) {
    if (std::sscanf(event.c_str(), "PPWCONTROL %X", &value) != 1) continue;
    ++controls;
    EXPECT_EQ(value & 0x01, 0u) << "strobe's register bit set: pin 1 low, VPP on";
  }
  EXPECT_GE(controls, 1);
  for (std::uint8_t data : wire_writes()) ASSERT_EQ(data & VppOffBit, VppOffBit);
}

// With --algorithm maker the simulated chip judges the run by the maker's
// method too, with the factor the run used.
TEST_F(RehearsalTest, AMakerRunIsJudgedByTheMakersMethod) {
  for (const char* factor : {"11", "4"}) {
    SCOPED_TRACE(factor);
    ASSERT_EQ(run({"-d", "12c508a", "--algorithm", "maker", "--overprogram", factor, "--rehearse",
                   "program", scratch_.path("prog.obj")}),
              0)
        << stderr_;
    EXPECT_TRUE(said("timing: every minimum met")) << stderr_;
    EXPECT_TRUE(said(std::string("method: judged by the maker's (at most 8 attempts, ") + factor +
                     " x N more"))
        << stderr_;
    EXPECT_FALSE(said("broken rule")) << stderr_;
  }
}

TEST_F(RehearsalTest, DelaysCutShortFailTheRehearsal) {
  // A timer that runs twice too fast: every delay of the link lasts half
  // its minimum, programming pulses included.
  ports_test_run_timer_fast(2);
  EXPECT_EQ(rehearse("12c508"), 1) << stderr_;
  EXPECT_TRUE(said("delays shorter than their minimum, the worst ")) << stderr_;
  EXPECT_TRUE(said("shorter than 100 us")) << stderr_;
  for (std::uint8_t byte : wire_writes()) ASSERT_TRUE(byte & VppOffBit);
}

TEST_F(RehearsalTest, APortWithoutABoxIsWarnedAbout) {
  node_->status = [](std::uint8_t) -> std::uint8_t { return 0x00; };  // the sense line stays low
  EXPECT_EQ(rehearse("12c508"), 0) << stderr_;
  EXPECT_TRUE(said("sense line did not follow VDD")) << stderr_;
}

TEST_F(RehearsalTest, APortThatCannotBeHadEndsBeforeTheRun) {
  node_->lp_holds_port = true;
  EXPECT_EQ(rehearse("12c508"), 3);
  EXPECT_TRUE(said("held by another driver")) << stderr_;
  EXPECT_TRUE(ports_test_data_writes(0x378).size() <= 1) << stderr_;
}

// Every option of the command line beside --rehearse, on two ppdev ports:
// the run either rehearses, VPP off on both sets of wires, or is refused
// before either port is opened. The options of a production line (serial
// numbers, a record per chip, the next chip, two sockets) would program
// real chips, and are refused.
TEST_F(RehearsalTest, EveryOptionEitherRehearsesOrIsRefusedBeforeThePort) {
  fresh_program("/dev/parport0", "/dev/parport1", nullptr);
  ppdev_double_install();
  PpdevNode& second = ppdev_double_add("/dev/parport1");
  ports_test_record(RecordLpt);
  const std::string serials = scratch_.path("serial.txt");
  const std::string log = scratch_.path("chips.jsonl");
  struct Case {
    const char* option;  // its long name in the option table
    std::vector<std::string> args;
    bool refused;
  };
  const std::vector<Case> cases = {
      {"device", {"-d", "12c509"}, false},
      {"port", {"-p", "lpt2"}, false},
      {"port", {"-p", "lpt1,lpt2"}, true},
      {"port", {"-p", "lpt2,lpt1"}, true},
      {"config", {"--config", "0x00E"}, false},
      {"osc", {"--osc", "xt"}, false},
      {"wdt", {"--wdt", "on"}, false},
      {"cp", {"--cp", "on"}, false},
      {"mclr", {"--mclr", "pin"}, false},
      {"id", {"--id", "1234"}, false},
      {"quiet", {"-q"}, false},
      {"add", {"--add"}, false},
      {"slow", {"--slow", "2"}, false},
      {"box", {"--box", "classic"}, false},
      {"algorithm", {"--algorithm", "maker"}, false},
      {"overprogram", {"--overprogram", "5"}, false},
      {"rehearse", {"--rehearse"}, false},
      {"json", {"--json"}, false},
      {"progress", {"--progress", "lines"}, false},
      {"serial", {"--serial", "1000"}, true},
      {"serial", {"--serial", "1000", "--serial-file", serials}, true},
      {"serial-file", {"--serial-file", serials}, true},
      {"serial-at", {"--serial", "1000", "--serial-at", "0x010"}, true},
      {"log", {"--log", log}, true},
      {"lot", {"--log", log, "--lot", "L1"}, true},
      {"loop", {"--loop"}, true},
      {"force", {"--force"}, true},
      {"test", {"--test"}, true},
      {"help", {"--help"}, false},
      {"version", {"--version"}, false},
  };
  std::set<std::string> walked;
  for (const Case& c : cases) walked.insert(c.option);
  for (int i = 0; i < CliOptionCount; ++i)
    EXPECT_TRUE(walked.count(CliOptions[i].long_name)) << "--" << CliOptions[i].long_name;

  // A loop that slipped through would wait for an Enter: the end of input
  // answers it.
  int saved_stdin = dup(0);
  int null = open("/dev/null", O_RDONLY);
  ASSERT_GE(null, 0);
  dup2(null, 0);
  close(null);
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    node_->events.clear();
    second.events.clear();
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--rehearse", "program", scratch_.path("prog.obj")});
    ::testing::internal::CaptureStdout();
    int status = run(args);
    ::testing::internal::GetCapturedStdout();
    for (const PpdevNode* node : {node_, &second})
      for (std::uint8_t byte : wire_writes(*node)) ASSERT_TRUE(byte & VppOffBit) << node->path;
    if (c.refused) {
      EXPECT_EQ(status, 2) << stderr_;
      EXPECT_TRUE(node_->events.empty() && second.events.empty()) << stderr_;
      EXPECT_TRUE(said("a rehearsal programs no chip") || said("goes with") || said("is for"))
          << stderr_;
    } else {
      EXPECT_EQ(status, 0) << stderr_;
    }
    EXPECT_FALSE(said("programmed and verified")) << stderr_;
    EXPECT_FALSE(access(log.c_str(), F_OK) == 0 || access(serials.c_str(), F_OK) == 0);
  }
  dup2(saved_stdin, 0);
  close(saved_stdin);
}

}  // namespace
