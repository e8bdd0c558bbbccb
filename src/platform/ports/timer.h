#pragma once
#include <cstdint>

// Channel 2 of the 8254 interval timer (ports 0x42, 0x43) and the system
// control port 0x61, emulated on the clock of platform/ports/clock.h. The
// real speaker port is never touched.

constexpr std::uint32_t TimerHz = 1193182;

std::uint8_t timer_in(std::uint16_t port);
void timer_out(std::uint16_t port, std::uint8_t value);
// Back to the state after power-up: 0x61 reads 0, no count loaded.
void timer_reset();
// Port 0x61 as the program left it.
std::uint8_t timer_port61();
void timer_set_port61(std::uint8_t value);
// A gate stuck closed: the counter stops whatever bit 0 of 0x61 says.
void timer_freeze(bool frozen);
// A timer that counts factor times too fast (1: as it should), so that every
// delay timed on it is that much too short: what a rehearsal must catch.
void timer_set_speed(std::uint32_t factor);
// Whole ticks in ns nanoseconds.
std::uint64_t timer_ticks_in(std::uint64_t ns);
