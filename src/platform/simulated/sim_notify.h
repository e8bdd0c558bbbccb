#pragma once
#include <cstdint>
#include <string>

// The simulated box's breakpoint (sim:notify-fd=FD,notify-at=ADDR), so that a
// test can act at a known point of a programming run, for instance send a
// signal while the box is on, without watching the screen or the clock.

// How long the box holds at most: a test that never lets go cannot hang the
// program.
constexpr int SimNotifyHoldMs = 10000;

// Why the program cannot tell FD (not open, not a socket); empty when it can.
std::string sim_notify_problem(int fd);

// Sends the line "ADDR\n" (three upper-case hex digits) to the socket FD,
// then waits until the other end writes or closes, or SimNotifyHoldMs pass.
// The caller stands in the middle of a port write, so the whole program, and
// the chip with it, stays where it is for that time. Nothing is sent, and
// nothing waited for, when the other end is gone.
void sim_notify_and_hold(int fd, std::uint16_t address);
