#pragma once
#include <cstdint>

// The state of the clock (clock.cc), for the port layer's test hooks, which
// choose the virtual clock and go back to the monotonic one.
// What a port access costs on the virtual clock.
constexpr std::uint64_t VirtualAccessNs = 1000;

struct ClockState {
  bool virtual_clock = false;
  std::uint64_t virtual_ns = 0;
  std::uint64_t access_ns = VirtualAccessNs;
  std::uint64_t monotonic_start_ns = 0;
  bool monotonic_started = false;
};
extern ClockState PortClock;

std::uint64_t clock_monotonic_raw_ns();
