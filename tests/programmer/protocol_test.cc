// The serial protocol: the exact bytes of every frame, the supply-off guard,
// the pulse timing, and a round trip through the simulated chip.
#include "programmer/protocol.h"

#include <gtest/gtest.h>

#include <optional>

#include "model/device_image.h"
#include "platform/ports/ports.h"
#include "platform/ports/ports_test_hooks.h"
#include "platform/timing/timer.h"
#include "programmer/link.h"
#include "sim/box.h"
#include "sim/chip.h"
#include "support/device_support.h"
#include "support/fake_box.h"
#include "support/port_recorder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A frame as the protocol must send it from PortLatch *latch (0xF3 in
// programming mode between commands): drive on, four writes per bit with
// bit 4 the inverted bit and the clock low for the first two, drive
// released. *latch is left as the frame leaves PortLatch: its last bit stays
// in bit 4.
Bytes frame_bytes(std::uint32_t value, int bits, std::uint8_t* latch) {
  std::uint8_t l = static_cast<std::uint8_t>(*latch & ~0x01);
  Bytes out{l};
  for (int i = 0; i < bits; ++i) {
    l = (value >> i) & 1 ? static_cast<std::uint8_t>(l & ~0x10)
                         : static_cast<std::uint8_t>(l | 0x10);
    std::uint8_t low = static_cast<std::uint8_t>(l & ~0x02);
    out.insert(out.end(), {low, low, l, l});
  }
  l = static_cast<std::uint8_t>(l | 0x01);
  out.push_back(l);
  *latch = l;
  return out;
}

Bytes frame_bytes(std::uint32_t value, int bits) {
  std::uint8_t latch = 0xF3;
  return frame_bytes(value, bits, &latch);
}

class ProtocolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_setup_none();
    link_.emplace(LinkSettings{LptBase});
    // Programming mode as power_on leaves it; nothing attached, so only the
    // bytes written matter.
    PortLatch = 0xF3;
    ports_test_record(RecordLpt);
  }
  void TearDown() override {
    link_.reset();
    device_teardown();
  }
  std::optional<LinkScope> link_;
};

TEST_F(ProtocolTest, IncrementAddressIsTheListed26Writes) {
  const Bytes expected = {0xF2, 0xF0, 0xF0, 0xF2, 0xF2, 0xE0, 0xE0, 0xE2, 0xE2,
                          0xE0, 0xE0, 0xE2, 0xE2, 0xF0, 0xF0, 0xF2, 0xF2, 0xF0,
                          0xF0, 0xF2, 0xF2, 0xF0, 0xF0, 0xF2, 0xF2, 0xF3};
  send_command(6);
  EXPECT_EQ(device_lpt_writes(), expected) << hex_bytes(device_lpt_writes());
  EXPECT_EQ(PortLatch, 0xF3);
}

TEST_F(ProtocolTest, CommandsSendTheirLowSixBits) {
  for (std::uint16_t code :
       std::initializer_list<std::uint16_t>{2, 4, 6, 8, 14, 0, 63, 64 + 6, 0xFFC8}) {
    PortLatch = 0xF3;
    device_clear_writes();
    send_command(code);
    EXPECT_EQ(device_lpt_writes(), frame_bytes(code & 0x3F, 6)) << "code " << code;
    std::uint8_t latch = 0xF3;
    frame_bytes(code & 0x3F, 6, &latch);
    EXPECT_EQ(PortLatch, latch) << "code " << code;
  }
}

TEST_F(ProtocolTest, LoadDataSendsTheWordShiftedByOne) {
  for (std::uint16_t word :
       std::initializer_list<std::uint16_t>{0xFFF, 0x000, 0x123, 0xA5A, 0x7FFF, 0xFFFF}) {
    PortLatch = 0xF3;
    device_clear_writes();
    load_data(word);
    std::uint8_t latch = 0xF3;
    Bytes expected = frame_bytes(2, 6, &latch);
    Bytes data = frame_bytes(static_cast<std::uint16_t>(word << 1), 16, &latch);
    expected.insert(expected.end(), data.begin(), data.end());
    EXPECT_EQ(device_lpt_writes(), expected) << "word " << std::hex << word;
  }
}

TEST_F(ProtocolTest, LoadDataOfFFFHasOnesInFrameBits1To12Only) {
  load_data(0xFFF);
  Bytes w = device_lpt_writes();
  ASSERT_EQ(w.size(), 26u + 66u);
  for (int bit = 0; bit < 16; ++bit) {
    std::uint8_t first = w[26 + 1 + 4 * bit];
    bool one = (first & 0x10) == 0;
    EXPECT_EQ(one, bit >= 1 && bit <= 12) << "frame bit " << bit;
  }
}

TEST_F(ProtocolTest, LoadDataWaitsAfterTheFrame) {
  ports_test_record(RecordAll);
  load_data(0x123);
  std::uint64_t last_write = 0;
  for (const PortAccess& a : ports_test_accesses())
    if (a.out && a.port == 0x378) last_write = a.t_ns;
  EXPECT_GE(timer_ticks_in(ports_test_now_ns() - last_write), 1001u);
}

TEST_F(ProtocolTest, ReadDataClocksSixteenPeriodsAndTakesBit7) {
  struct Case {
    std::uint8_t status;
    std::uint16_t word;
  };
  for (Case c : {Case{0xFF, 0xFFF}, Case{0x7F, 0x000}, Case{0x80, 0xFFF}}) {
    ports_test_attach_fake(1, [c](std::uint8_t) { return c.status; });
    device_clear_writes();
    EXPECT_EQ(read_data(), c.word) << "status " << int(c.status);
    Bytes expected = frame_bytes(4, 6);
    for (int i = 0; i < 16; ++i) expected.insert(expected.end(), {0xF1, 0xF1, 0xF3, 0xF3});
    EXPECT_EQ(device_lpt_writes(), expected) << hex_bytes(device_lpt_writes());
  }
}

TEST_F(ProtocolTest, ReadDataTakesFrameBits1To12) {
  // The device drives the word shifted by one; bit 0 and bits 13-15 are
  // dropped whatever they hold.
  std::uint16_t frame = static_cast<std::uint16_t>(0xE001 | 0x5A3 << 1);
  int reads = 0;
  ports_test_attach_fake(1, [&](std::uint8_t) {
    std::uint8_t bit = (frame >> reads++) & 1;
    return static_cast<std::uint8_t>(bit ? 0xFF : 0x7F);
  });
  EXPECT_EQ(read_data(), 0x5A3);
  EXPECT_EQ(reads, 16);
}

TEST_F(ProtocolTest, GuardSendsNothingWithVddOrVppOff) {
  for (std::uint8_t latch : std::initializer_list<std::uint8_t>{0xF7, 0xFB, 0xFF, 0xFE, 0xFA}) {
    PortLatch = latch;
    ports_test_record(RecordAll);
    send_command(6);
    load_data(0x123);
    program_pulse();
    EXPECT_EQ(read_data(), 0xFFFF) << "PortLatch " << int(latch);
    EXPECT_TRUE(ports_test_accesses().empty()) << "PortLatch " << int(latch);
    EXPECT_EQ(PortLatch, latch);
  }
}

TEST_F(ProtocolTest, PulseRunsFromBeginToEndForAtLeastTheProgrammingTime) {
  ports_test_record(RecordAll);
  program_pulse();
  std::vector<std::uint64_t> t;
  Bytes w;
  for (const PortAccess& a : ports_test_accesses()) {
    if (a.out && a.port == 0x378) {
      t.push_back(a.t_ns);
      w.push_back(a.value);
    }
  }
  Bytes expected = frame_bytes(8, 6);
  Bytes end = frame_bytes(14, 6);
  expected.insert(expected.end(), end.begin(), end.end());
  ASSERT_EQ(w, expected) << hex_bytes(w);
  // The device takes each command on the sixth clock of its frame; the
  // pulse between them must be whole however long the frames take, so it is
  // timed from the end of one frame to the start of the next.
  EXPECT_GE(timer_ticks_in(t[26] - t[25]), ProgramPulseTicks);
  EXPECT_GE(t[26] - t[25], 100000u) << "the device needs 100 us";
}

TEST_F(ProtocolTest, FrameGapLeavesARunningPulseTimerAlone) {
  ports_test_record(RecordAll);
  pulse_timer_start();
  std::uint64_t start = ports_test_now_ns();
  frame_gap();
  frame_gap();
  // Still counting from the start: no reload on 0x42, nothing on the LPT.
  for (const PortAccess& a : ports_test_accesses()) {
    if (a.t_ns > start) {
      EXPECT_FALSE(a.out && a.port == 0x42);
      EXPECT_NE(a.port, 0x378);
    }
  }
  EXPECT_GE(timer_ticks_in(ports_test_now_ns() - start), 4u);
}

TEST_F(ProtocolTest, FramesAreAtLeastAMicrosecondApart) {
  ports_test_record(RecordAll);
  send_command(6);
  send_command(6);
  load_data(0x0AA);
  std::vector<std::uint64_t> t;
  for (const PortAccess& a : ports_test_accesses())
    if (a.out && a.port == 0x378) t.push_back(a.t_ns);
  ASSERT_EQ(t.size(), 26u * 3 + 66u);
  // Last write of a frame to the first of the next.
  for (std::size_t end : {25u, 51u, 77u}) EXPECT_GE(t[end + 1] - t[end], 2000u) << "after " << end;
}

int GapsWaited = 0;
void count_gap(LinkDelayKind kind) { GapsWaited += kind == LinkDelayKind::FrameGap; }
void delay_over(LinkDelayKind, std::uint32_t) {}
const LinkDelayWatch GapCounter = {count_gap, delay_over};

// A command frame waits a gap of its own unless a wait at least as long
// came after the last write to the box: a delay, or a pulse timed from
// after that write. Either way the frames stay 2 ticks apart.
TEST_F(ProtocolTest, ACommandWaitsItsGapUnlessAWaitSinceTheLastWriteHadIt) {
  struct Case {
    const char* what;
    int slow;
    void (*between)();
    bool gap;
  };
  const Case cases[] = {
      {"frame after frame", 1, [] {}, true},
      {"after a delay", 1, [] { delay_ticks(100); }, false},
      {"after a delay as long as the gap", 1, [] { delay_ticks(2); }, false},
      {"after a delay shorter than the gap", 1, [] { delay_ticks(1); }, true},
      {"after a delay and a write", 1,
       [] {
         delay_ticks(100);
         set_latch_bits(BoxDataRelease);
       },
       true},
      {"after a pulse", 1,
       [] {
         pulse_timer_start();
         pulse_timer_wait(ProgramPulseTicks);
       },
       false},
      {"after a pulse with a write inside it", 1,
       [] {
         pulse_timer_start();
         write_latch();
         pulse_timer_wait(ProgramPulseTicks);
       },
       true},
      {"slowed, after a delay shorter than the slowed gap", 100, [] { delay_ticks(1); }, true},
      {"slowed, after a delay as long", 100, [] { delay_ticks(2); }, false},
      {"slowed, after a pulse shorter than the slowed gap", 100,
       [] {
         pulse_timer_start();
         pulse_timer_wait(ProgramPulseTicks);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LinkScope scope({LptBase, c.slow, &GapCounter});
    PortLatch = 0xF3;
    ports_test_record(RecordLpt);
    send_command(6);
    c.between();
    GapsWaited = 0;
    send_command(6);
    EXPECT_EQ(GapsWaited, c.gap ? 1 : 0);
    // The last write before the second frame to its first write.
    std::vector<std::uint64_t> t;
    for (const PortAccess& a : ports_test_accesses())
      if (a.out && a.port == LptBase) t.push_back(a.t_ns);
    ASSERT_GE(t.size(), 52u);
    EXPECT_GE(timer_ticks_in(t[t.size() - 26] - t[t.size() - 27]),
              2u * static_cast<unsigned>(c.slow));
  }
}

TEST_F(ProtocolTest, FrameGapLastsTwoTicksOnAFastPort) {
  // A port access of 100 ns, and frame_gap started at every phase of the
  // running count's tick: a wait read off a running count must not trust the
  // first tick, which may have been nearly over.
  for (int phase = 0; phase < 20; ++phase) {
    ports_test_use_virtual_clock(100);
    timer_init();
    for (int i = 0; i < phase; ++i) inb(0x80);
    std::uint64_t start = ports_test_now_ns();
    frame_gap();
    EXPECT_GE(timer_ticks_in(ports_test_now_ns() - start), 2u) << "phase " << phase;
  }
}

TEST_F(ProtocolTest, FrameGapEndsOnAStuckCounter) {
  ports_test_freeze_timer(true);
  ports_test_record(RecordTimer);
  frame_gap();
  // It returns, having read the count, and within the bound of reads.
  EXPECT_GT(ports_test_timer_latches(), 0);
  EXPECT_LE(ports_test_timer_latches(), TimerPollBound);
}

}  // namespace

namespace {

// --slow N holds every clock level inside a frame at least (N - 1) us
// beyond its writes, and samples data in as long after the falling edge (at
// --slow 1 the frame stays the back-to-back writes that the tests above
// list).
TEST(ProtocolSlowTest, ASlowedLinkHoldsEachClockLevelAndWaitsBeforeSampling) {
  for (int slow : {1, 3, 10}) {
    SCOPED_TRACE(slow);
    device_setup_none();
    {
      LinkScope link({LptBase, slow});
      PortLatch = 0xF3;
      ports_test_attach_fake(1, [](std::uint8_t) { return std::uint8_t{0xFF}; });
      ports_test_record(RecordLpt);
      read_data();
      // Each run of writes of one clock level, from its first write to the
      // first write of the next level or to the status read after it.
      std::uint64_t level_start = 0, last_write = 0;
      int level = -1, levels = 0, samples = 0;
      const std::uint64_t hold_ns = static_cast<std::uint64_t>(slow - 1) * 1000;
      for (const PortAccess& a : ports_test_accesses()) {
        if (a.port == LptBase + 1 && !a.out && levels > 0) {
          // Sampled after the falling edge (the clock bit written 1): held.
          EXPECT_GE(a.t_ns - last_write, hold_ns) << a.t_ns;
          ++samples;
          continue;
        }
        if (a.port != LptBase || !a.out) continue;
        int clock = (a.value & 0x02) ? 1 : 0;
        if (clock != level) {
          // Two writes of the level, then the hold (the idle level before
          // the first clock is no clock period).
          if (levels >= 2) {
            EXPECT_GE(a.t_ns - level_start, 2000 + hold_ns) << "level ending at " << a.t_ns;
          }
          level = clock;
          level_start = a.t_ns;
          ++levels;
        }
        last_write = a.t_ns;
      }
      EXPECT_EQ(samples, 16);
      EXPECT_GE(levels, 2 * (6 + 16));
    }
    device_teardown();
  }
}

}  // namespace
