#include "programmer/link.h"

#include "model/device_image.h"
#include "platform/ports/ports.h"
#include "platform/timing/clock.h"

namespace {

// The settings of the innermost LinkScope open; the scope alone writes them.
LinkSettings Link;
// A wait as long as the frame gap has passed since the last write of the
// data register; and no write since the pulse timer was started.
bool GapWaited = false;
bool NoWriteSincePulseStart = false;

constexpr std::uint16_t TimerCount = 0x42;
constexpr std::uint16_t TimerControl = 0x43;
constexpr std::uint16_t SystemControl = 0x61;
constexpr std::uint8_t TimerMode0 = 0xB0;   // channel 2, low then high byte, mode 0, binary
constexpr std::uint8_t TimerLatch2 = 0x80;  // latch channel 2's count
constexpr std::uint8_t Gate2 = 0x01;
constexpr std::uint8_t SpeakerData = 0x02;

// A counter that does not move (gate closed) must still end every wait.
constexpr unsigned MaxPolls = 65535;
constexpr std::uint16_t FrameGapTicks = 2;
// The longest stretch one wait of a slowed delay times.
constexpr std::uint32_t SlowStretch = 60000;
// Waits from this long on (84 us) sleep through all but their last
// stretch: the 838 us after Load Data, the 84 us before and after a pulse,
// the waits of power-off and the 8.4 ms after it between visits. The frame
// gaps, the 5 us hold after VPP, the holds of --slow inside frames, the
// programming pulse and the wait from VDD to VPP (which has a most) never
// sleep.
constexpr std::uint32_t SleepFromTicks = 100;

std::uint16_t latched_count() {
  outb(TimerControl, TimerLatch2);
  std::uint16_t low = inb(TimerCount);
  std::uint16_t high = inb(TimerCount);
  return static_cast<std::uint16_t>(low | high << 8);
}

void restart_timer() {
  outb(TimerCount, 0xFF);
  outb(TimerCount, 0xFF);
}

// Polls channel 2 until its count has fallen at least `ticks` below `from`,
// modulo 16 bits (a wrap through 0 still counts), or until `polls` reads of a
// counter that does not move: with the gate closed (after a failed port
// change, or a bell that reprogrammed the channel) the count never falls, and
// an unbounded wait would hang with VPP on. A fall of 0x10000 is never seen:
// that wait always ends on the bound.
void wait_count_fall(std::uint16_t from, std::uint32_t ticks, unsigned polls) {
  std::uint32_t fallen = 0;
  for (unsigned n = 0; fallen < ticks && n < polls; ++n)
    fallen = static_cast<std::uint16_t>(from - latched_count());
}

// Opens channel 2's gate, disconnects the speaker and sets mode 0; returns
// what port 0x61 held before.
std::uint8_t set_up_channel2() {
  std::uint8_t found = inb(SystemControl);
  outb(SystemControl, static_cast<std::uint8_t>((found | Gate2) & ~SpeakerData));
  outb(TimerControl, TimerMode0);
  return found;
}

}  // namespace

std::uint16_t link_port() { return Link.port; }

void link_latch_written() {
  GapWaited = false;
  NoWriteSincePulseStart = false;
}

namespace {

std::uint32_t gap_ticks() { return FrameGapTicks * static_cast<std::uint32_t>(Link.slowdown); }

}  // namespace

LinkScope::LinkScope(const LinkSettings& settings) : outer_(Link) {
  Link = settings;
  GapWaited = false;
  if (!Link.watch) Link.watch = outer_.watch;
  if (Link.slowdown < 1) Link.slowdown = 1;
  if (Link.slowdown > MaxSlowdown) Link.slowdown = MaxSlowdown;
  port61_ = set_up_channel2();
}

LinkScope::~LinkScope() {
  outb(SystemControl, port61_);
  Link = outer_;
  GapWaited = false;
}

void timer_init() {
  set_up_channel2();
  power_off();
}

// delay_ticks(n) and pulse_timer_wait(n) both watch the count fall from the
// 0xFFFF it was loaded with. The 8254 takes a new count on the first input
// clock after it is written and counts down on the following ones, so a fall
// of k proves k whole ticks since the load. delay_ticks ends once the count
// has fallen below 0xFFFF - n, a fall of n + 1: more than n ticks, a tick to
// spare on every delay of the link. pulse_timer_wait ends at or below
// 0xFFFF - n, a fall of n: at least n ticks since pulse_timer_start, the
// programming pulse carrying its own margin in ProgramPulseTicks.

namespace {

// Waits more than ticks ticks, in stretches the 16-bit counter can time;
// a long one sleeps through most of it where it may.
void wait_ticks(std::uint32_t ticks, bool may_sleep = true) {
  const LinkDelayWatch* watch = Link.watch;
  if (watch) watch->begin(LinkDelayKind::Wait);
  const std::uint32_t minimum = ticks;
  do {
    std::uint32_t stretch = ticks < SlowStretch ? ticks : SlowStretch;
    // Reloading 0xFFFF restarts channel 2 in the mode last set (mode 0).
    restart_timer();
    // A long wait sleeps through most of its time: no processor spent, and
    // the real-time budget kept for the frames and pulses. The polling
    // below ends it on the count, as every wait, at a fall of stretch + 1,
    // which is what the sleep aims short of.
    if (may_sleep && stretch >= SleepFromTicks) ports_sleep_ticks(stretch + 1u);
    wait_count_fall(0xFFFF, stretch + 1u, MaxPolls);
    ticks -= stretch;
  } while (ticks > 0);
  // Only timer ports were touched since the wait began: more than minimum
  // ticks have passed since the last write to the box.
  if (minimum >= gap_ticks()) GapWaited = true;
  if (watch) watch->end(LinkDelayKind::Wait, minimum);
}

}  // namespace

void delay_ticks(std::uint16_t n) {
  // A slowed link waits n x its slowdown ticks; at 1 it is the one wait it
  // always was.
  wait_ticks(static_cast<std::uint32_t>(n) * static_cast<std::uint32_t>(Link.slowdown));
}

void hold_level() {
  if (Link.slowdown <= 1) return;
  // (N - 1) us in whole ticks of 838.1 ns, rounded up: at --slow 3, 2 us
  // are 3 ticks (2.5 us).
  const std::uint32_t us = static_cast<std::uint32_t>(Link.slowdown - 1);
  // Inside a frame: spun, never slept.
  wait_ticks((us * 1193182u + 999999u) / 1000000u, false);
}

void delay_ticks_at_most(std::uint16_t n, std::uint32_t most) {
  std::uint32_t ticks = static_cast<std::uint32_t>(n) * static_cast<std::uint32_t>(Link.slowdown);
  // A wait with a most must not sleep: a late wake-up could pass it.
  wait_ticks(ticks < most ? ticks : most < n ? n : most, false);
}

void frame_gap() {
  // The device needs 1 us between the end of a command and the next frame.
  // Real port writes take about that long each, a simulated box far less.
  const std::uint32_t gap = gap_ticks();
  const LinkDelayWatch* watch = Link.watch;
  if (watch) watch->begin(LinkDelayKind::FrameGap);
  // The first count was read at an unknown point of its tick, so a fall of
  // n proves only n - 1 whole ticks: one more is waited for. That first read
  // is one of the MaxPolls.
  std::uint16_t start = latched_count();
  wait_count_fall(start, gap + 1u, MaxPolls - 1);
  GapWaited = true;
  if (watch) watch->end(LinkDelayKind::FrameGap, gap);
}

bool gap_already_waited() { return GapWaited; }

void pulse_timer_start() {
  if (Link.watch) Link.watch->begin(LinkDelayKind::Pulse);
  outb(TimerControl, TimerMode0);
  restart_timer();
  NoWriteSincePulseStart = true;
}

void pulse_timer_wait(std::uint16_t n) {
  wait_count_fall(0xFFFF, n, MaxPolls);
  // The count fell n from its start, and the box was not written since.
  if (NoWriteSincePulseStart && n >= gap_ticks()) GapWaited = true;
  if (Link.watch) Link.watch->end(LinkDelayKind::Pulse, n);
}

namespace {

// The shortest VDD-to-VPP time of the latest power_on that gave up.
std::uint64_t VppLateNs = 0;

// One entry: VDD, the sense test, VPP; *vdd_to_vpp_ns how long it was from
// the VDD write to the VPP write, at least.
int raise_supplies(std::uint64_t* vdd_to_vpp_ns) {
  clear_latch_bits(BoxDataRelease);
  // Read before the VDD write and after the VPP write: the time between
  // them is never shorter than the chip's.
  const std::uint64_t vdd_ns = clock_now_ns();
  clear_latch_bits(BoxVddOff);
  // VDD settles before the sense test, but VPP must follow within 9 ms, or
  // a running oscillator could move the program counter before programming
  // mode is entered: --slow stretches this wait no further than 8.5 ms.
  delay_ticks_at_most(1000, VddToVppMostTicks);
  if (read_sense() == 0) {
    // The box lost its supply: VDD goes off again before anything else, so
    // that no report and no wait for a key happens with it switched on.
    // Bit 0 stays low; the next power_on clears it first anyway.
    set_latch_bits(BoxVddOff);
    return PowerOnSupplyLost;
  }
  // VPP rises with the data pin held low and the clock idle: the device
  // enters programming mode pointing at its configuration word.
  clear_latch_bits(BoxVppOff);
  *vdd_to_vpp_ns = clock_now_ns() - vdd_ns;
  return PowerOnOk;
}

}  // namespace

int power_on() {
  std::uint64_t shortest = ~std::uint64_t{0};
  for (int tries = 0; tries < VppLateTries; ++tries) {
    std::uint64_t took = 0;
    if (raise_supplies(&took) != PowerOnOk) return PowerOnSupplyLost;
    if (took <= VddToVppWithinNs) {
      // The device takes the levels as VPP reaches its high level and wants
      // them held for 5 us after: no write may change the lines before
      // then. delay_ticks touches only the timer's ports.
      delay_ticks(VppHoldDelay);
      set_latch_bits(BoxDataRelease);
      delay_ticks(1000);
      return PowerOnOk;
    }
    // Late (the process was preempted, most likely): the program counter
    // may have moved, so nothing is sent. The box goes off in the chip's
    // order and falls as between two visits before the next entry; the
    // data pin is released once the chip is unpowered.
    if (took < shortest) shortest = took;
    power_off();
    set_latch_bits(BoxDataRelease);
    delay_ticks(1000);
  }
  VppLateNs = shortest;
  return PowerOnVppLate;
}

std::uint64_t vpp_late_ns() { return VppLateNs; }

void power_off() {
  set_latch_bits(BoxVppOff);
  delay_ticks(100);
  set_latch_bits(BoxVddOff);
  delay_ticks(10000);
}

int read_sense() { return (inb(static_cast<std::uint16_t>(link_port() + 1)) & BoxSense) ? 1 : 0; }

int detect_programmer(bool* no_supply) {
  // The box feeds the switched supply back on the sense line: it must
  // follow VDD both ways. An open input that reads 1 always is no box.
  if (no_supply) *no_supply = false;
  clear_latch_bits(BoxVddOff);
  delay_ticks(10000);
  if (read_sense() == 0) {
    set_latch_bits(BoxVddOff);
    if (no_supply) *no_supply = true;
    return -1;
  }
  set_latch_bits(BoxVddOff);
  delay_ticks(10000);
  if (read_sense() == 1) return -1;
  return 0;
}
