#pragma once
#include <cstdint>

// Channel 2 of the 8254 interval timer (ports 0x42, 0x43) and the system
// control port 0x61, emulated on the clock of platform/ports/clock.h. The
// real speaker port is never touched.

constexpr std::uint32_t TimerHz = 1193182;

std::uint8_t timer_in(std::uint16_t port);
void timer_out(std::uint16_t port, std::uint8_t value);
// Whole ticks in ns nanoseconds.
std::uint64_t timer_ticks_in(std::uint64_t ns);
