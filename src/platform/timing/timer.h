#pragma once
#include <cstdint>

// Channel 2 of the 8254 interval timer (ports 0x42, 0x43) and the system
// control port 0x61, emulated on the clock of platform/timing/clock.h. The
// real speaker port is never touched.

constexpr std::uint32_t TimerHz = 1193182;

std::uint8_t timer_in(std::uint16_t port);
void timer_out(std::uint16_t port, std::uint8_t value);
// Whole ticks in ns nanoseconds.
std::uint64_t timer_ticks_in(std::uint64_t ns);

// What the PC's timer cannot do, and a program on Linux should: sleeps
// through most of a long wait on channel 2's running count, until a margin
// before ticks more of its ticks will have passed, and leaves the rest to
// the caller's polling of the count, which ends the wait on time. The margin
// is learnt from how late the sleeps of the run woke (wake_margin.h), from
// WakeMarginStartNs on; the virtual clock, which never sleeps, keeps that.
// Nothing on the virtual clock, with the gate closed, or for a wait within
// the margin. A late wake-up makes the wait longer, never shorter.
void timer_sleep_ticks(std::uint32_t ticks);
