#include "programmer/link.h"

#include "model/device_image.h"
#include "platform/ports/ports.h"

std::uint8_t SavedPort61 = 0;
void (*SupplyMissingReport)() = nullptr;

namespace {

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

void write_latch() { outb(LptBase, PortLatch); }

void set_latch_bits(std::uint8_t mask) {
  PortLatch = static_cast<std::uint8_t>(PortLatch | mask);
  write_latch();
}

void clear_latch_bits(std::uint8_t mask) {
  PortLatch = static_cast<std::uint8_t>(PortLatch & ~mask);
  write_latch();
}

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

}  // namespace

void timer_init() {
  SavedPort61 = inb(SystemControl);
  outb(SystemControl, static_cast<std::uint8_t>((SavedPort61 | Gate2) & ~SpeakerData));
  outb(TimerControl, TimerMode0);
  power_off();
}

void timer_restore() { outb(SystemControl, SavedPort61); }

std::uint64_t LinkMinimumTicks = 0;

void delay_ticks(std::uint16_t n) {
  LinkMinimumTicks += n;
  // Reloading 0xFFFF restarts channel 2 in the mode last set (mode 0).
  restart_timer();
  std::uint16_t limit = static_cast<std::uint16_t>(0xFFFF - n);
  std::uint16_t v = 0xFFFF;
  unsigned polls = 0;
  // v falls below 0xFFFF - n only once n + 1 ticks have passed.
  while (v >= limit) {
    v = latched_count();
    if (++polls >= MaxPolls) break;
  }
}

void frame_gap() {
  // The device needs 1 us between the end of a command and the next frame.
  // Real port writes take about that long each, a simulated box far less.
  LinkMinimumTicks += FrameGapTicks;
  std::uint16_t start = latched_count();
  for (unsigned polls = 1; polls < MaxPolls; ++polls) {
    // Down-counting, modulo 16 bits: a wrap through 0 still counts. The
    // first count was read at an unknown point of its tick, so a fall of n
    // proves only n - 1 whole ticks: one more is waited for.
    std::uint16_t passed = static_cast<std::uint16_t>(start - latched_count());
    if (passed > FrameGapTicks) return;
  }
}

void pulse_timer_start() {
  outb(TimerControl, TimerMode0);
  restart_timer();
}

void pulse_timer_wait(std::uint16_t n) {
  LinkMinimumTicks += n;
  std::uint16_t limit = static_cast<std::uint16_t>(0xFFFF - n);
  std::uint16_t v = 0xFFFF;
  unsigned polls = 0;
  // Bounded like delay_ticks: with the gate closed (after a failed port
  // change, or a bell that reprogrammed the channel) the count never falls,
  // and an unbounded wait would hang with VPP on.
  while (v > limit) {
    v = latched_count();
    if (++polls >= MaxPolls) break;
  }
}

void power_on() {
  clear_latch_bits(LatchDataRelease);
  clear_latch_bits(LatchVddOff);
  delay_ticks(1000);
  if (read_sense() == 0) {
    // VDD stays on while the user is told. Bit 0 stays low; the next
    // power_on clears it first anyway.
    if (SupplyMissingReport) SupplyMissingReport();
    set_latch_bits(LatchVddOff);
    return;
  }
  // VPP rises with the data pin held low and the clock idle: the device
  // enters programming mode pointing at its configuration word.
  clear_latch_bits(LatchVppOff);
  set_latch_bits(LatchDataRelease);
  delay_ticks(1000);
}

void power_off() {
  set_latch_bits(LatchVppOff);
  delay_ticks(100);
  set_latch_bits(LatchVddOff);
  delay_ticks(10000);
}

int read_sense() { return (inb(static_cast<std::uint16_t>(LptBase + 1)) & StatusSense) ? 1 : 0; }

int detect_programmer() {
  // The box feeds the switched supply back on the sense line: it must
  // follow VDD both ways. An open input that reads 1 always is no box.
  clear_latch_bits(LatchVddOff);
  delay_ticks(10000);
  if (read_sense() == 0) {
    set_latch_bits(LatchVddOff);
    return -1;
  }
  set_latch_bits(LatchVddOff);
  delay_ticks(10000);
  if (read_sense() == 1) return -1;
  return 0;
}
