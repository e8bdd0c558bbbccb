#include "platform/ports/clock.h"

#include <time.h>

namespace {

bool VirtualClock = false;
std::uint64_t VirtualNs = 0;
std::uint64_t AccessNs = VirtualAccessNs;
std::uint64_t MonotonicStartNs = 0;
bool MonotonicStarted = false;

std::uint64_t monotonic_raw_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000u +
         static_cast<std::uint64_t>(ts.tv_nsec);
}

}  // namespace

std::uint64_t clock_now_ns() {
  if (VirtualClock) return VirtualNs;
  if (!MonotonicStarted) {
    MonotonicStartNs = monotonic_raw_ns();
    MonotonicStarted = true;
  }
  return monotonic_raw_ns() - MonotonicStartNs;
}

std::uint64_t clock_now_ns_signal_safe() {
  if (VirtualClock) return VirtualNs;
  if (!MonotonicStarted) return 0;
  return monotonic_raw_ns() - MonotonicStartNs;
}

void clock_port_access() {
  if (VirtualClock) VirtualNs += AccessNs;
}

void clock_hold_access(std::uint64_t t_ns, std::uint64_t latency_ns) {
  if (VirtualClock) {
    std::uint64_t start = t_ns >= AccessNs ? t_ns - AccessNs : 0;
    if (VirtualNs < start + latency_ns) VirtualNs = start + latency_ns;
    return;
  }
  while (clock_now_ns() < t_ns + latency_ns) {
  }
}

bool clock_is_virtual() { return VirtualClock; }

void clock_use_monotonic() {
  VirtualClock = false;
  MonotonicStartNs = monotonic_raw_ns();
  MonotonicStarted = true;
}

void clock_use_virtual(std::uint64_t access_ns) {
  VirtualClock = true;
  VirtualNs = 0;
  AccessNs = access_ns;
}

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
