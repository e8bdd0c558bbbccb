// The port router, the backends chosen by the environment, the recorder and
// the notices that tell a user what is attached.
#include "platform/ports/ports.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "platform/ports/ports_test_hooks.h"
#include "sim/box.h"
#include "support/fake_box.h"
#include "support/port_recorder.h"

namespace {

class PortsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ports_test_reset();
    ports_test_use_virtual_clock();
    unsetenv("PIC8PROG_LPT1");
    unsetenv("PIC8PROG_LPT2");
    unsetenv("PIC8PROG_TRACE");
  }
  void TearDown() override {
    unsetenv("PIC8PROG_LPT1");
    unsetenv("PIC8PROG_LPT2");
    unsetenv("PIC8PROG_TRACE");
    ports_test_reset();
  }
};

TEST_F(PortsTest, NothingAttachedReadsAsAnOpenPort) {
  EXPECT_EQ(inb(0x379), 0xFF);
  EXPECT_EQ(inb(0x279), 0xFF);
  outb(0x378, 0x00);
  EXPECT_EQ(inb(0x379), 0xFF);
  EXPECT_EQ(ports_lpt_notice(1), "LPT1: nothing attached");
  EXPECT_EQ(ports_lpt_notice(2), "LPT2: nothing attached");
}

TEST_F(PortsTest, OtherPortsReadFFAndIgnoreWrites) {
  for (int port : {0x00, 0x37A, 0x3BC, 0x40, 0x41, 0x60, 0x80, 0xFFFF}) {
    outb(static_cast<std::uint16_t>(port), 0x12);
    EXPECT_EQ(inb(static_cast<std::uint16_t>(port)), 0xFF) << "port " << std::hex << port;
  }
}

TEST_F(PortsTest, VirtualClockMovesOneMicrosecondPerAccessOfAnyPort) {
  EXPECT_EQ(ports_test_now_ns(), 0u);
  outb(0x378, 0xFF);
  inb(0x379);
  outb(0x43, 0x80);
  inb(0x42);
  inb(0x61);
  inb(0x1234);
  EXPECT_EQ(ports_test_now_ns(), 6000u);
  // Reading the clock is not an access.
  EXPECT_EQ(ports_test_now_ns(), 6000u);
}

TEST_F(PortsTest, RecorderKeepsPortValueDirectionAndTime) {
  ports_test_record(RecordAll);
  outb(0x378, 0xF2);
  inb(0x379);
  outb(0x43, 0x80);
  const auto& a = ports_test_accesses();
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[0].port, 0x378);
  EXPECT_EQ(a[0].value, 0xF2);
  EXPECT_TRUE(a[0].out);
  EXPECT_EQ(a[0].t_ns, 1000u);
  EXPECT_EQ(a[1].port, 0x379);
  EXPECT_EQ(a[1].value, 0xFF);
  EXPECT_FALSE(a[1].out);
  EXPECT_EQ(a[2].port, 0x43);
  EXPECT_EQ(a[2].t_ns, 3000u);

  ports_test_record(RecordLpt);
  outb(0x43, 0x80);
  outb(0x278, 0x12);
  ASSERT_EQ(ports_test_accesses().size(), 1u);
  EXPECT_EQ(ports_test_data_writes(0x278), std::vector<std::uint8_t>{0x12});
}

TEST_F(PortsTest, SimulatedBoxSenseFollowsVdd) {
  ASSERT_EQ(ports_test_attach_sim(1, ""), 0);
  ASSERT_NE(ports_test_sim(1), nullptr);
  EXPECT_EQ(ports_test_sim(2), nullptr);
  outb(0x378, 0xFF);
  EXPECT_EQ(inb(0x379) & 0x20, 0);
  outb(0x378, 0xF7);  // VDD on
  EXPECT_EQ(inb(0x379) & 0x20, 0x20);
  // LPT2 is not wired to the box.
  EXPECT_EQ(inb(0x279), 0xFF);
  outb(0x378, 0xFF);
}

// An access to a slow box lasts the latency in all, however fast the port
// itself is; the timer's ports keep the port's own speed.
TEST_F(PortsTest, SimulatedBoxLatencyOnTheVirtualClock) {
  const struct {
    const char* options;
    std::uint64_t access_ns;
    std::uint64_t box_access_ns;
  } cases[] = {{"", 1000, 1000},
               {"latency=1", 1000, 1000},
               {"latency=1", 250, 1000},
               {"latency=7", 1000, 7000},
               {"latency=7", 10, 7000}};
  for (const auto& c : cases) {
    ports_test_use_virtual_clock(c.access_ns);
    ASSERT_EQ(ports_test_attach_sim(1, c.options), 0) << c.options;
    outb(0x378, 0xF7);
    inb(0x379);
    EXPECT_EQ(ports_test_now_ns(), 2 * c.box_access_ns) << c.options << ", " << c.access_ns;
    inb(0x61);
    EXPECT_EQ(ports_test_now_ns(), 2 * c.box_access_ns + c.access_ns) << c.options;
    outb(0x378, 0xFF);
  }
}

// The shipped program's clock: the access waits until the latency has passed.
TEST_F(PortsTest, SimulatedBoxLatencyOnTheMonotonicClock) {
  ports_test_use_monotonic_clock();
  ASSERT_EQ(ports_test_attach_sim(1, "latency=200"), 0);
  std::uint64_t before = ports_test_now_ns();
  outb(0x378, 0xFF);
  inb(0x379);
  EXPECT_GE(ports_test_now_ns() - before, 400000u);
}

// log=PATH: a rule broken outside any visit still reaches the file at exit.
TEST_F(PortsTest, SimulatedBoxRuleLogIsWrittenAtExit) {
  std::string log = ::testing::TempDir() + "ports_test_rules.log";
  ASSERT_EQ(ports_test_attach_sim(1, "log=" + log), 0);
  outb(0x378, 0xFB);  // VPP raised while VDD is off
  ports_close();
  std::ifstream in(log);
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_NE(line.find(": VPP raised while VDD is off"), std::string::npos) << line;
  std::remove(log.c_str());
}

TEST_F(PortsTest, FakeBoxStatusFollowsTheLastDataByte) {
  ports_test_attach_fake(2, [](std::uint8_t data) { return static_cast<std::uint8_t>(~data); });
  outb(0x278, 0xF7);
  EXPECT_EQ(inb(0x279), 0x08);
  EXPECT_EQ(inb(0x379), 0xFF);
}

TEST_F(PortsTest, EnvironmentChoosesTheBackendAndTheNotice) {
  struct Case {
    const char* lpt1;
    const char* lpt2;
    std::string notice1;
    std::string notice2;
    bool notice1_begins = false;  // the nodes this machine has follow
  };
  const Case cases[] = {
      {"none", "none", "LPT1: nothing attached", "LPT2: nothing attached"},
      {"sim", "none", "LPT1: simulated programmer box (12C508)", "LPT2: nothing attached"},
      {"sim:chip=12c509", "sim", "LPT1: simulated programmer box (12C509)",
       "LPT2: simulated programmer box (12C508)"},
      {"/dev/no-such-parport", "none", "LPT1: /dev/no-such-parport: no such node (",
       "LPT2: nothing attached", true},
      {"printer", "none",
       "LPT1: PIC8PROG_LPT1=printer is not understood (use /dev/parportN, io, io:BASE, "
       "gpio:/dev/gpiochipN, sim or none)",
       "LPT2: nothing attached"},
  };
  for (const Case& c : cases) {
    setenv("PIC8PROG_LPT1", c.lpt1, 1);
    setenv("PIC8PROG_LPT2", c.lpt2, 1);
    ports_open_from_environment();
    std::string notice1 = ports_lpt_notice(1);
    if (c.notice1_begins) notice1.resize(std::min(notice1.size(), c.notice1.size()));
    EXPECT_EQ(notice1, c.notice1) << c.lpt1;
    EXPECT_EQ(ports_lpt_notice(2), c.notice2) << c.lpt2;
    ports_close();
  }
}

TEST_F(PortsTest, RefusedSimOptionsLeaveNothingAttachedAndSayWhy) {
  EXPECT_EQ(ports_test_attach_sim(1, "chip=16f84"), -1);
  EXPECT_EQ(ports_test_sim(1), nullptr);
  EXPECT_EQ(ports_lpt_notice(1).rfind("LPT1: sim: ", 0), 0u) << ports_lpt_notice(1);
  EXPECT_NE(ports_lpt_notice(1).find("12c508"), std::string::npos) << ports_lpt_notice(1);
  EXPECT_EQ(inb(0x379), 0xFF);
}

TEST_F(PortsTest, ANodeThatIsNoParallelPortFailsAtFirstUse) {
  // A regular file opens like a node but refuses the ppdev calls (ENOTTY),
  // through the real system calls.
  std::string path = ::testing::TempDir() + "ports_test_not_a_port";
  std::ofstream(path) << "x";
  setenv("PIC8PROG_LPT1", ("/dev/../" + path).c_str(), 1);
  setenv("PIC8PROG_LPT2", "none", 1);
  ports_open_from_environment();
  EXPECT_NE(ports_lpt_notice(1).find("parallel port /dev/"), std::string::npos);
  EXPECT_EQ(inb(0x379), 0xFF);
  EXPECT_NE(ports_lpt_notice(1).find("is not a ppdev parallel port"), std::string::npos)
      << ports_lpt_notice(1);
  outb(0x378, 0x00);  // harmless now
  ports_close();
  std::remove(path.c_str());
}

TEST_F(PortsTest, CloseSwitchesEveryBoxOffAndIsIdempotent) {
  ASSERT_EQ(ports_test_attach_sim(1, ""), 0);
  ports_test_attach_fake(2, [](std::uint8_t) { return std::uint8_t{0}; });
  ports_test_record(RecordLpt);
  outb(0x378, 0xF3);
  outb(0x278, 0xF3);
  ports_close();
  // VDD and VPP were on: VPP goes off first, VDD more than 100 ticks later.
  EXPECT_EQ(ports_test_data_writes(0x378), (std::vector<std::uint8_t>{0xF3, 0xF7, 0xFF}));
  EXPECT_EQ(ports_test_data_writes(0x278), (std::vector<std::uint8_t>{0xF3, 0xF7, 0xFF}));
  EXPECT_EQ(ports_lpt_notice(1), "LPT1: nothing attached");
  ports_test_clear_accesses();
  ports_close();
  EXPECT_TRUE(ports_test_accesses().empty());
}

std::vector<std::string> read_lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(PortsTest, TraceHasOneLinePerLptAccess) {
  std::string path = ::testing::TempDir() + "ports_test_trace";
  ASSERT_EQ(ports_test_open_trace(path), 0);
  ASSERT_EQ(ports_test_attach_sim(1, ""), 0);
  outb(0x378, 0xFA);  // 1 us: VPP alone, which 0xFE switches off in one write
  inb(0x379);         // 2 us, sense low with VDD off
  outb(0x43, 0x80);   // the timer is not traced
  inb(0x42);
  outb(0x278, 0x0A);  // 5 us
  inb(0x1234);
  for (int i = 0; i < 1000; ++i) outb(0x378, 0xFE);  // 7 .. 1006 us
  ports_close();                                     // 1007 us: off
  auto lines = read_lines(path);
  ASSERT_EQ(lines.size(), 1004u);
  EXPECT_EQ(lines[0], "1 out 378 FA");
  EXPECT_EQ(lines[1].substr(0, 9), "2 in 379 ");
  EXPECT_EQ(lines[2], "5 out 278 0A");
  EXPECT_EQ(lines[3], "7 out 378 FE");
  EXPECT_EQ(lines[1002], "1006 out 378 FE");
  EXPECT_EQ(lines[1003], "1007 out 378 FF");
  std::remove(path.c_str());
}

TEST_F(PortsTest, TraceSurvivesABufferFullOfLines) {
  std::string path = ::testing::TempDir() + "ports_test_trace_long";
  ASSERT_EQ(ports_test_open_trace(path), 0);
  const int n = 20000;  // more than one buffer's worth
  for (int i = 0; i < n; ++i) outb(0x378, static_cast<std::uint8_t>(i));
  ports_close();
  auto lines = read_lines(path);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(n));
  for (int i = 0; i < n; i += 997) {
    char expected[32];
    std::snprintf(expected, sizeof expected, "%d out 378 %02X", i + 1, i & 0xFF);
    EXPECT_EQ(lines[static_cast<std::size_t>(i)], expected);
  }
  std::remove(path.c_str());
}

TEST_F(PortsTest, EmergencyOffWritesTheBufferedLinesAndTheFinalOff) {
  std::string path = ::testing::TempDir() + "ports_test_trace_emergency";
  ASSERT_EQ(ports_test_open_trace(path), 0);
  ASSERT_EQ(ports_test_attach_sim(1, ""), 0);
  outb(0x378, 0xF3);
  outb(0x378, 0xF1);
  ports_emergency_off();
  auto lines = read_lines(path);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "1 out 378 F3");
  EXPECT_EQ(lines[1], "2 out 378 F1");
  EXPECT_EQ(lines[2], "2 out 378 F5");  // VPP off, then VDD
  EXPECT_EQ(lines[3], "2 out 378 FF");
  ports_test_reset();
  std::remove(path.c_str());
}

// A box that keeps what the emergency path wrote to it, with the time on the
// monotonic clock, which the emergency path waits on whatever clock the ports
// use.
class EmergencyRecorder : public LptBackend {
 public:
  struct Write {
    std::uint8_t value;
    std::uint64_t ns;
  };
  explicit EmergencyRecorder(std::vector<Write>* writes) : writes_(writes) {}
  std::string notice() const override { return "recorder"; }
  void write_data(std::uint8_t, std::uint64_t) override {}
  std::uint8_t read_status(std::uint64_t) override { return 0xFF; }
  bool in_use() const override { return true; }
  bool emergency_write(std::uint8_t value) noexcept override {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    writes_->push_back({value, static_cast<std::uint64_t>(ts.tv_sec) * 1000000000u +
                                   static_cast<std::uint64_t>(ts.tv_nsec)});
    return true;
  }

 private:
  std::vector<Write>* writes_;
};

// The chip must never have VPP without VDD: as power_off, the emergency path
// switches VPP off and only after more than 100 timer ticks (84.65 us) VDD,
// and with two boxes both VPPs go before either VDD.
TEST_F(PortsTest, EmergencyOffSwitchesVppOffBeforeVdd) {
  struct Case {
    std::uint8_t lpt1, lpt2;  // the last bytes written
    std::vector<unsigned> writes1, writes2;
  };
  const Case cases[] = {
      {0xF3, 0xF1, {0xF7, 0xFF}, {0xF5, 0xFF}},  // both in programming mode
      {0xF7, 0xF3, {0xFF}, {0xF7, 0xFF}},        // VPP already off on LPT1
      {0xFF, 0xFF, {0xFF}, {0xFF}},              // both off already
  };
  constexpr std::uint64_t MinGapNs = 84649;
  for (const Case& c : cases) {
    std::vector<EmergencyRecorder::Write> w1, w2;
    ports_test_attach(1, std::make_unique<EmergencyRecorder>(&w1));
    ports_test_attach(2, std::make_unique<EmergencyRecorder>(&w2));
    outb(0x378, c.lpt1);
    outb(0x278, c.lpt2);
    ports_emergency_off();
    std::vector<unsigned> got1, got2;
    for (const auto& w : w1) got1.push_back(w.value);
    for (const auto& w : w2) got2.push_back(w.value);
    EXPECT_EQ(got1, c.writes1) << std::hex << unsigned{c.lpt1};
    EXPECT_EQ(got2, c.writes2) << std::hex << unsigned{c.lpt2};
    if (w1.size() == 2 && w2.size() == 2) {
      EXPECT_LT(w2[0].ns, w1[1].ns) << "LPT1's VDD went before LPT2's VPP";
    }
    for (const auto* w : {&w1, &w2}) {
      if (w->size() == 2) {
        EXPECT_GE((*w)[1].ns - (*w)[0].ns, MinGapNs);
      }
    }
  }
}

// The end of each visit is in the file at once: a reader of a running trace
// sees the box off, and a SIGKILL after it loses nothing before it.
TEST_F(PortsTest, TheTraceIsWrittenOutWhenABoxIsSwitchedOff) {
  std::string path = ::testing::TempDir() + "ports_test_trace_visit";
  ASSERT_EQ(ports_test_open_trace(path), 0);
  ASSERT_EQ(ports_test_attach_sim(1, ""), 0);
  outb(0x378, 0xF7);  // VDD on
  outb(0x378, 0xF3);  // and VPP
  outb(0x378, 0xF7);
  outb(0x378, 0xFF);
  EXPECT_EQ(read_lines(path).size(), 4u);
  ports_test_reset();
  std::remove(path.c_str());
}

}  // namespace
