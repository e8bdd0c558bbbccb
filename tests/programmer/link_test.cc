// The programmer link at register level: timer set-up and delays on the
// virtual clock, the supply sequences and the test for the box.
#include "programmer/link.h"

#include <gtest/gtest.h>

#include <optional>

#include "model/device_image.h"
#include "platform/ports/ports.h"
#include "platform/ports/ports_test_hooks.h"
#include "platform/terminal/terminal_test_hooks.h"
#include "platform/timing/timer.h"
#include "platform/timing/wake_margin.h"
#include "programmer/protocol.h"
#include "sim/box.h"
#include "sim/chip.h"
#include "support/device_support.h"
#include "support/fake_box.h"
#include "support/port_recorder.h"
#include "support/screen_support.h"
#include "ui/device_screen.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

// Time of the latest reload of channel 2 (the second byte of its count).
std::uint64_t last_timer_load_ns() {
  std::uint64_t t = 0;
  for (const PortAccess& a : ports_test_accesses())
    if (a.out && a.port == 0x42) t = a.t_ns;
  return t;
}

// Times of the writes to the data register.
std::vector<std::uint64_t> data_write_times() {
  std::vector<std::uint64_t> t;
  for (const PortAccess& a : ports_test_accesses())
    if (a.out && a.port == LptBase) t.push_back(a.t_ns);
  return t;
}

// The link on LptBase, its timer set up, every access recorded.
class LinkTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    link_.emplace(LinkSettings{LptBase});
    ports_test_record(RecordAll);
  }
  void TearDown() override {
    link_.reset();
    DeviceTest::TearDown();
  }
  std::optional<LinkScope> link_;
};

TEST_F(LinkTest, AScopeChangesOnlyGateAndSpeakerBitsAndGivesPort61Back) {
  for (int before : {0x00, 0x01, 0x02, 0x03, 0xFC, 0xAE, 0xFF}) {
    ports_test_set_port61(static_cast<std::uint8_t>(before));
    {
      LinkScope scope({LptBase});
      EXPECT_EQ(ports_test_port61(), (before | 0x01) & ~0x02) << "0x61 was " << before;
      // Set up again inside, as every visit does: still the first value that
      // goes back.
      timer_init();
      {
        LinkScope inner({LptBase});
        ports_test_set_port61(0x00);  // a bell's tone, say
      }
      EXPECT_EQ(ports_test_port61(), (before | 0x01) & ~0x02) << "the inner scope gives back";
      timer_init();
    }
    EXPECT_EQ(ports_test_port61(), before);
  }
}

TEST_F(LinkTest, AScopeSetsMode0AndTimerInitSwitchesTheBoxOff) {
  link_.reset();
  ports_test_record(RecordAll);
  PortLatch = 0xFF;
  LinkScope scope({LptBase});
  timer_init();
  const auto& a = ports_test_accesses();
  ASSERT_GE(a.size(), 7u);
  for (int i : {0, 3}) {
    EXPECT_EQ(a[i].port, 0x61);
    EXPECT_FALSE(a[i].out);
    EXPECT_EQ(a[i + 1].port, 0x61);
    EXPECT_EQ(a[i + 2].port, 0x43);
    EXPECT_EQ(a[i + 2].value, 0xB0);
  }
  EXPECT_EQ(a[6].port, LptBase);
  EXPECT_EQ(a[6].value, 0xFF);
  EXPECT_EQ(device_lpt_writes(), (Bytes{0xFF, 0xFF}));
}

TEST_F(LinkTest, OutsideEveryScopeTheLinkReachesNoBox) {
  link_.reset();
  ports_test_record(RecordAll);
  EXPECT_EQ(link_port(), 0);
  {
    LinkScope scope({Lpt2Base});
    EXPECT_EQ(link_port(), Lpt2Base);
    {
      LinkScope inner({Lpt1Base});
      EXPECT_EQ(link_port(), Lpt1Base);
    }
    EXPECT_EQ(link_port(), Lpt2Base);
  }
  EXPECT_EQ(link_port(), 0);
  set_latch_bits(BoxVddOff);
  EXPECT_TRUE(device_lpt_writes().empty());
}

TEST_F(LinkTest, DelayTicksLastsMoreThanNTicks) {
  for (std::uint16_t n :
       std::initializer_list<std::uint16_t>{0, 1, 2, 3, 100, 1000, 10000, 54000}) {
    ports_test_record(RecordTimer);
    delay_ticks(n);
    std::uint64_t ticks = timer_ticks_in(ports_test_now_ns() - last_timer_load_ns());
    EXPECT_GE(ticks, n + 1u) << "delay_ticks(" << n << ")";
    // Polled, not counted: a few polls of slack at most.
    EXPECT_LE(ticks, n + 1u + 8u) << "delay_ticks(" << n << ")";
  }
}

TEST_F(LinkTest, ASlowedLinkWaitsNTimesLongerButNotThePulse) {
  link_.reset();
  for (int slow : {1, 3, 100}) {
    SCOPED_TRACE(slow);
    LinkScope scope({LptBase, slow});
    for (std::uint16_t n : std::initializer_list<std::uint16_t>{1, 1000, 10000}) {
      std::uint64_t start = ports_test_now_ns();
      delay_ticks(n);
      std::uint64_t ticks = timer_ticks_in(ports_test_now_ns() - start);
      EXPECT_GE(ticks, static_cast<std::uint64_t>(n) * slow + 1u) << "delay_ticks(" << n << ")";
    }
    ports_test_record(RecordTimer);
    pulse_timer_start();
    std::uint64_t start = last_timer_load_ns();
    pulse_timer_wait(ProgramPulseTicks);
    std::uint64_t pulse = timer_ticks_in(ports_test_now_ns() - start);
    EXPECT_LE(pulse, ProgramPulseTicks + 8u);
  }
}

std::vector<std::uint64_t> Sleeps;
void record_sleep(std::uint64_t ns) { Sleeps.push_back(ns); }

// The long waits sleep through all but a margin before their end (25 us
// until the sleeps of the run have shown how late they wake), which the
// polling of the count spins; the waits of a frame, the 5 us hold after VPP,
// the holds of --slow and the programming pulse never sleep.
TEST_F(LinkTest, LongWaitsSleepAndTheShortOnesNever) {
  ports_test_observe_sleeps(record_sleep);
  Sleeps.clear();
  delay_ticks(1000);
  delay_ticks(100);
  ASSERT_EQ(Sleeps.size(), 2u);
  // To the margin a run starts from before the fall of n + 1 that ends them.
  EXPECT_EQ(Sleeps[0], 1001ULL * 1000000000ULL / TimerHz - WakeMarginStartNs);
  EXPECT_EQ(Sleeps[1], 101ULL * 1000000000ULL / TimerHz - WakeMarginStartNs);
  Sleeps.clear();
  delay_ticks(VppHoldDelay);
  delay_ticks(29);  // 24.3 us: within the margin
  frame_gap();
  pulse_timer_start();
  pulse_timer_wait(ProgramPulseTicks);
  {
    LinkScope slow({LptBase, 100});
    hold_level();  // 99 us inside a frame
    frame_gap();
  }
  // The wait from VDD to VPP has a most: a late wake-up must not pass it.
  delay_ticks_at_most(1000, VddToVppMostTicks);
  EXPECT_TRUE(Sleeps.empty()) << Sleeps.size() << " sleeps, the first of " << Sleeps[0] << " ns";
  // Power-off sleeps between visits, after VDD has gone.
  power_off();
  ASSERT_EQ(Sleeps.size(), 2u);
  EXPECT_GT(Sleeps[1], 8000000u);
  ports_test_observe_sleeps(nullptr);
}

// The chip wants VPP within 9 ms of VDD: however slowed the link, power_on
// raises it after the 838 us that VDD needs and before 8.5 ms.
TEST_F(LinkTest, VppFollowsVddWithinItsLimitWhateverTheSlowdown) {
  // A chip that holds the host to the maker's rules, VPP within 9 ms among
  // them.
  device_teardown();
  device_setup("algorithm=maker");
  for (int slow : {1, 10, 11, 20, 100}) {
    SCOPED_TRACE(slow);
    LinkScope scope({LptBase, slow});
    power_off();
    ports_test_record(RecordLpt);
    ASSERT_EQ(power_on(), 0);
    std::uint64_t vdd = 0, vpp = 0;
    for (const PortAccess& a : ports_test_accesses()) {
      if (!a.out || a.port != LptBase) continue;
      if (vdd == 0 && (a.value & BoxVddOff) == 0) vdd = a.t_ns;
      if (vpp == 0 && (a.value & BoxVppOff) == 0) vpp = a.t_ns;
    }
    ASSERT_NE(vdd, 0u);
    ASSERT_NE(vpp, 0u);
    EXPECT_GE(vpp - vdd, std::min<std::uint64_t>(838000u * slow, 8460000u));
    EXPECT_LT(vpp - vdd, 8500000u);
    power_off();
  }
  EXPECT_TRUE(device_rule_log().empty()) << device_rule_log_text();
}

TEST_F(LinkTest, PulseWaitCountsFromTheStartWhateverHappenedBetween) {
  for (std::uint16_t n : std::initializer_list<std::uint16_t>{1, 100, 120, 1000}) {
    ports_test_record(RecordTimer);
    pulse_timer_start();
    std::uint64_t start = last_timer_load_ns();
    for (int i = 0; i < n / 3; ++i) inb(0x379);  // time spent sending a frame
    pulse_timer_wait(n);
    EXPECT_GE(timer_ticks_in(ports_test_now_ns() - start), n) << "pulse_timer_wait(" << n << ")";
  }
}

// The waits return (the test goes on), having read the count, and within the
// bound of reads.
TEST_F(LinkTest, WaitsEndOnAStuckCounter) {
  ports_test_freeze_timer(true);
  ports_test_record(RecordTimer);
  delay_ticks(1000);
  EXPECT_GT(ports_test_timer_latches(), 0);
  EXPECT_LE(ports_test_timer_latches(), TimerPollBound);
  ports_test_record(RecordTimer);
  pulse_timer_start();
  pulse_timer_wait(120);
  EXPECT_GT(ports_test_timer_latches(), 0);
  EXPECT_LE(ports_test_timer_latches(), TimerPollBound);
}

TEST_F(LinkTest, PowerOnEntersProgrammingModeWithTheDataPinLow) {
  ports_test_record(RecordAll);
  power_on();
  EXPECT_EQ(device_lpt_writes(), (Bytes{0xFE, 0xF6, 0xF2, 0xF3})) << hex_bytes(device_lpt_writes());
  EXPECT_EQ(PortLatch, 0xF3);
  EXPECT_TRUE(device_chip().programming);
  EXPECT_EQ(device_chip().address, SimConfigAddress);
  auto t = data_write_times();
  EXPECT_GE(timer_ticks_in(t[2] - t[1]), 1001u) << "VDD on to VPP on";
  // Clock and data held low for 5 us after VPP rose: nothing but the timer
  // is touched before the data pin is released.
  EXPECT_GE(timer_ticks_in(t[3] - t[2]), 6u) << "VPP on to data released";
  for (const PortAccess& a : ports_test_accesses()) {
    bool between = a.t_ns > t[2] && a.t_ns < t[3];
    EXPECT_TRUE(!between || a.port == 0x42 || a.port == 0x43) << "port " << a.port;
  }
  EXPECT_GE(timer_ticks_in(ports_test_now_ns() - t[3]), 1001u) << "after VPP on";
  EXPECT_TRUE(device_rule_log().empty()) << device_rule_log_text();
}

TEST_F(LinkTest, PowerOffDropsVppThenVdd) {
  power_on();
  ports_test_record(RecordAll);
  power_off();
  EXPECT_EQ(device_lpt_writes(), (Bytes{0xF7, 0xFF})) << hex_bytes(device_lpt_writes());
  auto t = data_write_times();
  EXPECT_GE(timer_ticks_in(t[1] - t[0]), 101u);
  EXPECT_GE(timer_ticks_in(ports_test_now_ns() - t[1]), 10001u);
  EXPECT_FALSE(device_chip().programming);
  EXPECT_TRUE(device_rule_log().empty()) << device_rule_log_text();
  // Already off: the unchanged latch twice, both delays still made.
  ports_test_record(RecordAll);
  power_off();
  EXPECT_EQ(device_lpt_writes(), (Bytes{0xFF, 0xFF}));
}

TEST_F(LinkTest, FailedPowerOnSwitchesVddOffAtOnceAndSaysSo) {
  device_setup("sense=low");
  timer_init();
  ports_test_record(RecordLpt);
  // VDD goes off again before anyone is told: no report waits with it on.
  EXPECT_EQ(power_on(), -1);
  EXPECT_EQ(device_lpt_writes(), (Bytes{0xFE, 0xF6, 0xFE})) << hex_bytes(device_lpt_writes());
  EXPECT_EQ(PortLatch, 0xFE);
}

struct DetectCase {
  const char* name;
  const char* sim;  // nullptr: nothing attached
  int result;
  int vdd_waits;  // 10000-tick waits made
};

TEST(DetectProgrammerTest, OutcomesAndVddOffAtTheEnd) {
  const DetectCase cases[] = {
      {"box present", "", 0, 2},
      {"empty socket", "nochip", 0, 2},
      {"nothing attached", nullptr, -1, 2},
      {"sense stuck high", "sense=high", -1, 2},
      {"sense stuck low", "sense=low", -1, 1},
  };
  for (const DetectCase& c : cases) {
    if (c.sim)
      device_setup(c.sim);
    else
      device_setup_none();
    LinkScope link({LptBase});
    ports_test_record(RecordAll);
    std::uint64_t start = ports_test_now_ns();
    EXPECT_EQ(detect_programmer(), c.result) << c.name;
    Bytes writes = device_lpt_writes();
    EXPECT_EQ(writes, (Bytes{0xF7, 0xFF})) << c.name << ": " << hex_bytes(writes);
    for (std::uint8_t w : writes) EXPECT_TRUE(w & 0x04) << c.name << ": VPP switched on";
    EXPECT_EQ(PortLatch, 0xFF) << c.name;
    std::uint64_t ticks = timer_ticks_in(ports_test_now_ns() - start);
    EXPECT_GE(ticks, c.vdd_waits * 10001u) << c.name;
    EXPECT_LT(ticks, (c.vdd_waits + 1) * 10000u) << c.name;
    device_teardown();
  }
}

TEST(DetectProgrammerTest, OnlyTheSenseBitCounts) {
  device_setup_none();
  // Every other status bit low, sense following VDD (bit 3 of the data).
  ports_test_attach_fake(
      1, [](std::uint8_t data) { return static_cast<std::uint8_t>((data & 0x08) ? 0x00 : 0x20); });
  LinkScope link({LptBase});
  EXPECT_EQ(detect_programmer(), 0);
  EXPECT_EQ(read_sense(), 0);
  device_teardown();
}

TEST(FindProgrammerTest, BoxPresentShowsNothing) {
  device_setup();
  start_screen();
  auto before = screen_cells();
  EXPECT_EQ(find_programmer(), 0);
  EXPECT_EQ(screen_cells(), before);
  device_teardown();
}

TEST(FindProgrammerTest, MissingBoxWindowNamesThePort) {
  for (int lpt : {1, 2}) {
    device_setup_none(lpt);
    start_screen();
    EXPECT_THROW(find_programmer(), KeysExhausted);
    // Frame corner at (20, 18), inner area from (21, 19).
    EXPECT_EQ(screen_text(20, 18, 37), "┌" + repeat("─", 35) + "┐");
    std::string first = "Can't find Programmer on LPT" + std::to_string(lpt);
    EXPECT_EQ(screen_text(23, 21, static_cast<int>(first.size())), first) << screen_dump(20, 14);
    EXPECT_EQ(screen_text(25, 21, 27), "Check Parallel Port setting");
    EXPECT_EQ(screen_text(26, 21, 29), "Check that power supply is on");
    EXPECT_EQ(screen_text(27, 21, 29), "Check that cable is connected");
    EXPECT_EQ(screen_text(29, 21, 23), "Hit any key to continue");
    EXPECT_EQ(attr_at(23, 21), 0x47);
    EXPECT_EQ(attr_at(20, 18), 0x47);
    EXPECT_EQ(PortLatch, 0xFF);

    start_screen(keys("x"));
    auto before = screen_cells();
    EXPECT_EQ(find_programmer(), 1);
    EXPECT_EQ(screen_cells(), before);
    EXPECT_EQ(term_keys_left(), 0u);
    device_teardown();
  }
}

}  // namespace
