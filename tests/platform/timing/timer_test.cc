// Timer channel 2 and port 0x61 on the virtual clock: every port access
// costs exactly 1 us, so counts can be predicted to the tick.
#include "platform/timing/timer.h"

#include <gtest/gtest.h>

#include "platform/ports/ports.h"
#include "platform/ports/ports_test_hooks.h"

namespace {

class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ports_test_reset();
    ports_test_use_virtual_clock();
  }
  void TearDown() override { ports_test_reset(); }

  static void load(std::uint16_t count) {
    outb(0x43, 0xB0);
    outb(0x42, static_cast<std::uint8_t>(count & 0xFF));
    outb(0x42, static_cast<std::uint8_t>(count >> 8));
  }
  static std::uint16_t latched() {
    outb(0x43, 0x80);
    std::uint16_t low = inb(0x42);
    return static_cast<std::uint16_t>(low | inb(0x42) << 8);
  }
  // Spends n port accesses (n us) on a port nobody listens to.
  static void spend(int n) {
    for (int i = 0; i < n; ++i) inb(0x80);
  }
};

TEST_F(TimerTest, CountsDownAtTheTimerRate) {
  // The count is loaded at the time of the high byte; the latch comes after
  // `spent` more accesses plus the latch write itself.
  const int cases[] = {0, 1, 5, 100, 838, 1000, 10000, 54000};
  for (int spent : cases) {
    ports_test_use_virtual_clock();
    outb(0x61, 0x01);
    load(0xFFFF);
    std::uint64_t loaded = ports_test_now_ns();
    spend(spent);
    std::uint16_t v = latched();
    std::uint64_t at_latch = loaded + static_cast<std::uint64_t>(spent + 1) * 1000;
    std::uint16_t expected = static_cast<std::uint16_t>(0xFFFF - timer_ticks_in(at_latch - loaded));
    EXPECT_EQ(v, expected) << "after " << spent << " accesses";
  }
}

TEST_F(TimerTest, TicksAreWholeTimerPeriods) {
  EXPECT_EQ(timer_ticks_in(0), 0u);
  EXPECT_EQ(timer_ticks_in(838), 0u);
  EXPECT_EQ(timer_ticks_in(839), 1u);
  EXPECT_EQ(timer_ticks_in(1000000000), 1193182u);
  // Hours of run time must not overflow.
  EXPECT_EQ(timer_ticks_in(36000ull * 1000000000ull), 36000ull * 1193182ull);
}

TEST_F(TimerTest, LatchHoldsTheCountUntilRead) {
  outb(0x61, 0x01);
  load(0xFFFF);
  outb(0x43, 0x80);  // 1 us after the load
  spend(500);
  std::uint16_t low = inb(0x42);
  std::uint16_t v = static_cast<std::uint16_t>(low | inb(0x42) << 8);
  EXPECT_EQ(v, 0xFFFF - timer_ticks_in(1000));
  // The next latch sees the time that has passed since.
  EXPECT_LT(latched(), v - 500);
}

TEST_F(TimerTest, ClosedOrFrozenGateStopsTheCount) {
  outb(0x61, 0x00);
  load(0x1234);
  spend(2000);
  EXPECT_EQ(latched(), 0x1234);

  outb(0x61, 0x01);
  load(0xFFFF);
  ports_test_freeze_timer(true);
  std::uint16_t frozen_at = latched();
  spend(2000);
  EXPECT_EQ(latched(), frozen_at);
  ports_test_freeze_timer(false);
  spend(1000);
  EXPECT_LT(latched(), frozen_at - 1000);
}

TEST_F(TimerTest, GateTimeAddsUpAcrossClosing) {
  outb(0x61, 0x01);
  load(0xFFFF);
  spend(999);
  outb(0x61, 0x00);  // open for 1000 us
  spend(5000);
  outb(0x61, 0x01);
  spend(999);
  outb(0x43, 0x80);  // open for another 1000 us
  std::uint16_t low = inb(0x42);
  std::uint16_t v = static_cast<std::uint16_t>(low | inb(0x42) << 8);
  // Two open spells of 1 ms each add up to 2386.4 ticks: no fraction of a
  // tick is lost where the spells meet.
  EXPECT_EQ(v, 0xFFFF - 2386);
}

TEST_F(TimerTest, WrapsFromZeroToFFFF) {
  outb(0x61, 0x01);
  load(0x0002);
  spend(10);  // about 14 ticks
  std::uint16_t v = latched();
  EXPECT_GT(v, 0xFFF0);
}

TEST_F(TimerTest, ModeWordAndLowByteStopTheCounterUntilTheHighByte) {
  outb(0x61, 0x01);
  load(0xFFFF);
  spend(100);
  outb(0x43, 0xB0);
  std::uint16_t held = latched();
  spend(1000);
  EXPECT_EQ(latched(), held);
  outb(0x42, 0x00);
  spend(1000);
  EXPECT_EQ(latched(), held);
  outb(0x42, 0x80);  // loads 0x8000 and restarts
  EXPECT_EQ(latched(), 0x8000 - timer_ticks_in(1000));
}

TEST_F(TimerTest, Port61IsAPlainRegister) {
  for (int v : {0x00, 0x01, 0x02, 0xAE, 0xFF}) {
    outb(0x61, static_cast<std::uint8_t>(v));
    EXPECT_EQ(inb(0x61), v);
    EXPECT_EQ(ports_test_port61(), v);
  }
  ports_test_set_port61(0x5C);
  EXPECT_EQ(inb(0x61), 0x5C);
}

TEST(TimerMonotonicTest, EachLatchedReadTakesAtLeastOneTick) {
  ports_test_reset();
  outb(0x61, 0x01);
  outb(0x43, 0xB0);
  outb(0x42, 0xFF);
  outb(0x42, 0xFF);
  // A lower bound only: however fast the machine, 1000 latched reads cover
  // at least 1000 ticks, so a bound on polls outlasts the delay it guards.
  std::uint16_t first = 0, last = 0;
  for (int i = 0; i < 1000; ++i) {
    outb(0x43, 0x80);
    std::uint16_t low = inb(0x42);
    last = static_cast<std::uint16_t>(low | inb(0x42) << 8);
    if (i == 0) first = last;
  }
  EXPECT_GE(static_cast<std::uint16_t>(first - last), 999);
  ports_test_reset();
}

}  // namespace
