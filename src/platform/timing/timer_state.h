#pragma once
#include <cstdint>

#include "platform/timing/wake_margin.h"

// The state of the timer emulation (timer.cc), for the port layer's test
// hooks, which reset it, stop its gate and make it run fast.

struct Channel2 {
  std::uint8_t access = 0x30;  // low then high byte
  bool counting = false;       // a count is loaded and the counter runs
  std::uint16_t reload = 0;    // count loaded at the last restart
  std::uint16_t held = 0;      // the value while not counting
  std::uint64_t open_ns = 0;   // gate-open time since the restart, folded
  std::uint64_t open_since = 0;
  bool write_high_next = false;
  std::uint8_t low_written = 0;
  bool read_high_next = false;
  bool latched = false;
  std::uint16_t latch_value = 0;
  bool latch_high_next = false;
  bool ever_latched = false;
  std::uint64_t last_latch_ns = 0;
};

struct TimerEmulation {
  Channel2 channel;
  std::uint8_t port61 = 0;  // 0 after power-up
  bool frozen = false;      // the gate stuck closed, whatever port 0x61 says
  std::uint32_t speed = 1;  // counting this many times too fast
  // Told of every sleep timer_sleep_ticks asks for, with its length (tests).
  void (*sleep_observer)(std::uint64_t ns) = nullptr;
  // How long before a long wait's end its sleep ends, learnt as it goes.
  WakeMargins margins;
};
extern TimerEmulation TimerState;

// Channel 2's count at now.
std::uint16_t timer_count_now(std::uint64_t now);
// Sets port 0x61 and the stuck gate, keeping the time the gate was open.
void timer_set_gate_inputs(std::uint8_t port61, bool frozen);
