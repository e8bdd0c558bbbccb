#include "platform/timing/clock.h"

#include <time.h>

#include "platform/timing/clock_state.h"

ClockState PortClock;

std::uint64_t clock_monotonic_raw_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000u +
         static_cast<std::uint64_t>(ts.tv_nsec);
}

std::uint64_t clock_now_ns() {
  if (PortClock.virtual_clock) return PortClock.virtual_ns;
  if (!PortClock.monotonic_started) {
    PortClock.monotonic_start_ns = clock_monotonic_raw_ns();
    PortClock.monotonic_started = true;
  }
  return clock_monotonic_raw_ns() - PortClock.monotonic_start_ns;
}

std::uint64_t clock_now_ns_signal_safe() {
  if (PortClock.virtual_clock) return PortClock.virtual_ns;
  if (!PortClock.monotonic_started) return 0;
  return clock_monotonic_raw_ns() - PortClock.monotonic_start_ns;
}

void clock_port_access() {
  if (PortClock.virtual_clock) PortClock.virtual_ns += PortClock.access_ns;
}

void clock_hold_access(std::uint64_t t_ns, std::uint64_t latency_ns) {
  if (PortClock.virtual_clock) {
    std::uint64_t start = t_ns >= PortClock.access_ns ? t_ns - PortClock.access_ns : 0;
    if (PortClock.virtual_ns < start + latency_ns) PortClock.virtual_ns = start + latency_ns;
    return;
  }
  while (clock_now_ns() < t_ns + latency_ns) {
  }
}

bool clock_is_virtual() { return PortClock.virtual_clock; }

void clock_wait_signal_safe(std::uint64_t ns) {
  timespec until;
  clock_gettime(CLOCK_MONOTONIC, &until);
  std::uint64_t end_ns = static_cast<std::uint64_t>(until.tv_nsec) + ns;
  until.tv_sec += static_cast<time_t>(end_ns / 1000000000u);
  until.tv_nsec = static_cast<long>(end_ns % 1000000000u);
  // An absolute end: an interrupted sleep resumes without drifting short.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) != 0) {
  }
}

void clock_sleep_ns(std::uint64_t ns) {
  if (clock_is_virtual() || ns == 0) return;
  timespec until;
  clock_gettime(CLOCK_MONOTONIC, &until);
  std::uint64_t end_ns = static_cast<std::uint64_t>(until.tv_nsec) + ns;
  until.tv_sec += static_cast<time_t>(end_ns / 1000000000u);
  until.tv_nsec = static_cast<long>(end_ns % 1000000000u);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) != 0) {
  }
}
