#include "platform/timing/clock.h"

#include <time.h>

#include <cerrno>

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

// Sleeps ns on the monotonic clock to an absolute end, so that a sleep
// interrupted by a signal resumes without drifting short. Only EINTR
// sleeps again; should the sleep fail otherwise, the rest is spun, so the
// wait is never short. Returns how long past its end the sleep woke.
// Async-signal-safe (clock_gettime and clock_nanosleep are).
static std::uint64_t sleep_monotonic_ns(std::uint64_t ns) {
  timespec until;
  clock_gettime(CLOCK_MONOTONIC, &until);
  std::uint64_t end_ns = static_cast<std::uint64_t>(until.tv_nsec) + ns;
  until.tv_sec += static_cast<time_t>(end_ns / 1000000000u);
  until.tv_nsec = static_cast<long>(end_ns % 1000000000u);
  int rc;
  while ((rc = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr)) == EINTR) {
  }
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  while (rc != 0 &&
         (now.tv_sec < until.tv_sec || (now.tv_sec == until.tv_sec && now.tv_nsec < until.tv_nsec)))
    clock_gettime(CLOCK_MONOTONIC, &now);
  const std::int64_t late = (static_cast<std::int64_t>(now.tv_sec) - until.tv_sec) * 1000000000 +
                            (now.tv_nsec - until.tv_nsec);
  return late > 0 ? static_cast<std::uint64_t>(late) : 0;
}

void clock_wait_signal_safe(std::uint64_t ns) { sleep_monotonic_ns(ns); }

bool clock_sleep_ns(std::uint64_t ns, std::uint64_t* late_ns) {
  if (clock_is_virtual() || ns == 0) return false;
  *late_ns = sleep_monotonic_ns(ns);
  return true;
}
