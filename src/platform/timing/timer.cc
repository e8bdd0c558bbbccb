#include "platform/timing/timer.h"

#include "platform/timing/clock.h"
#include "platform/timing/timer_state.h"

TimerEmulation TimerState;

namespace {

// A tick is 838.095 ns; rounding up makes "one tick has passed" certain.
constexpr std::uint64_t TickNsCeil = 839;

// Control word fields for channel 2.
constexpr std::uint8_t SelectMask = 0xC0;
constexpr std::uint8_t SelectChannel2 = 0x80;
constexpr std::uint8_t AccessMask = 0x30;
constexpr std::uint8_t AccessLatch = 0x00;
constexpr std::uint8_t AccessLow = 0x10;
constexpr std::uint8_t AccessHigh = 0x20;
constexpr std::uint8_t AccessLowHigh = 0x30;
static_assert(Channel2{}.access == AccessLowHigh);

constexpr std::uint8_t Port61Gate2 = 0x01;

Channel2& Timer = TimerState.channel;

bool gate_open() { return (TimerState.port61 & Port61Gate2) && !TimerState.frozen; }

std::uint64_t open_total(std::uint64_t now) {
  return Timer.open_ns + (gate_open() ? now - Timer.open_since : 0);
}

}  // namespace

std::uint16_t timer_count_now(std::uint64_t now) {
  if (!Timer.counting) return Timer.held;
  // Mode 0 counts down through 0 and on from 0xFFFF: modulo 16 bits.
  return static_cast<std::uint16_t>(Timer.reload -
                                    timer_ticks_in(open_total(now) * TimerState.speed));
}

void timer_set_gate_inputs(std::uint8_t port61, bool frozen) {
  // The time the gate was open so far is kept before it changes.
  std::uint64_t now = clock_now_ns();
  if (gate_open()) Timer.open_ns += now - Timer.open_since;
  Timer.open_since = now;
  TimerState.port61 = port61;
  TimerState.frozen = frozen;
}

namespace {

void load_count(std::uint16_t count) {
  Timer.reload = count;
  Timer.counting = true;
  Timer.open_ns = 0;
  Timer.open_since = clock_now_ns();
}

void stop_counting() {
  Timer.held = timer_count_now(clock_now_ns());
  Timer.counting = false;
}

void latch() {
  if (!clock_is_virtual()) {
    // On ISA hardware a latched read costs about a tick. Spending that here
    // keeps a bound of N polls longer than N ticks on any machine, so a
    // bounded wait never ends early, and a stuck counter still ends it.
    if (Timer.ever_latched) {
      while (clock_now_ns() < Timer.last_latch_ns + TickNsCeil) {
      }
    }
    Timer.last_latch_ns = clock_now_ns();
    Timer.ever_latched = true;
  }
  if (Timer.latched) return;  // a second latch before the read is ignored
  Timer.latched = true;
  Timer.latch_value = timer_count_now(clock_now_ns());
  Timer.latch_high_next = false;
}

void control_word(std::uint8_t value) {
  if ((value & SelectMask) != SelectChannel2) return;  // other channels, read-back
  if ((value & AccessMask) == AccessLatch) {
    latch();
    return;
  }
  // Every mode is counted as mode 0: the program sets nothing else.
  stop_counting();
  Timer.access = value & AccessMask;
  Timer.write_high_next = false;
  Timer.read_high_next = false;
  Timer.latched = false;
}

void write_count(std::uint8_t value) {
  switch (Timer.access) {
    case AccessLow: load_count(value); break;
    case AccessHigh: load_count(static_cast<std::uint16_t>(value << 8)); break;
    default:
      if (!Timer.write_high_next) {
        // In mode 0 the first byte of a new count stops the counter.
        stop_counting();
        Timer.low_written = value;
        Timer.write_high_next = true;
      } else {
        load_count(static_cast<std::uint16_t>(Timer.low_written | value << 8));
        Timer.write_high_next = false;
      }
      break;
  }
}

std::uint8_t read_count() {
  std::uint16_t v;
  bool high;
  if (Timer.latched) {
    v = Timer.latch_value;
    if (Timer.access == AccessLowHigh) {
      high = Timer.latch_high_next;
      Timer.latch_high_next = !high;
      if (high) Timer.latched = false;
    } else {
      high = Timer.access == AccessHigh;
      Timer.latched = false;
    }
  } else {
    v = timer_count_now(clock_now_ns());
    if (Timer.access == AccessLowHigh) {
      high = Timer.read_high_next;
      Timer.read_high_next = !high;
    } else {
      high = Timer.access == AccessHigh;
    }
  }
  return static_cast<std::uint8_t>(high ? v >> 8 : v & 0xFF);
}

}  // namespace

std::uint64_t timer_ticks_in(std::uint64_t ns) {
  // Split so that ns * TimerHz cannot overflow on a long run.
  return ns / 1000000000u * TimerHz + ns % 1000000000u * TimerHz / 1000000000u;
}

std::uint8_t timer_in(std::uint16_t port) {
  if (port == 0x42) return read_count();
  if (port == 0x61) return TimerState.port61;
  return 0xFF;  // 0x43 cannot be read
}

void timer_out(std::uint16_t port, std::uint8_t value) {
  if (port == 0x42) {
    write_count(value);
  } else if (port == 0x43) {
    control_word(value);
  } else if (port == 0x61) {
    timer_set_gate_inputs(value, TimerState.frozen);
  }
}

void timer_sleep_ticks(std::uint32_t ticks) {
  // Only a count that runs can be slept through; a closed gate ends the
  // caller's wait on its bound of polls, as it always did.
  if (!Timer.counting || !gate_open()) return;
  const std::uint64_t ns =
      static_cast<std::uint64_t>(ticks) * 1000000000u / TimerHz / TimerState.speed;
  const std::uint64_t margin = wake_margin(TimerState.margins, ns);
  if (ns <= margin) return;
  if (TimerState.sleep_observer) TimerState.sleep_observer(ns - margin);
  std::uint64_t late_ns = 0;
  if (clock_sleep_ns(ns - margin, &late_ns)) wake_margin_learn(&TimerState.margins, ns, late_ns);
}
