#pragma once
#include <cstdint>

// The time base of the port layer. On the monotonic clock time runs by
// itself; on the virtual clock it moves only when a port is touched, a fixed
// cost per access, so tests are deterministic and their delays can be checked
// to the nanosecond.

// Nanoseconds since the clock was chosen (never decreasing).
std::uint64_t clock_now_ns();
// Called once per port access: moves the virtual clock on.
void clock_port_access();
// The virtual clock is chosen by the test hooks (ports_test_hooks.h).
bool clock_is_virtual();
// Makes the port access that the clock gave as t_ns last at least latency_ns,
// as a slow port's access does: on the monotonic clock by a busy wait until
// t_ns + latency_ns (bounded by it, never blocking); on the virtual clock by
// moving the clock on, so that the access, which began when the clock moved
// for it, has taken latency_ns in all.
void clock_hold_access(std::uint64_t t_ns, std::uint64_t latency_ns);
// Async-signal-safe read of the clock (clock_gettime or a plain load).
std::uint64_t clock_now_ns_signal_safe();
// Waits at least ns on the monotonic clock, whichever clock the ports use,
// however often a signal interrupts it. Async-signal-safe.
void clock_wait_signal_safe(std::uint64_t ns);
// Sleeps (clock_nanosleep on the monotonic clock, to an absolute end, so a
// signal does not make it drift) for ns; nothing on the virtual clock, where
// time moves only with the ports. True when it slept, with *late_ns how long
// past the end it asked for it woke.
bool clock_sleep_ns(std::uint64_t ns, std::uint64_t* late_ns);
