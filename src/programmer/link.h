#pragma once
#include <cstdint>

// The programmer box at register level: the output latch, the timer channel 2
// delays, the supply sequences and the test for the box.

// PortLatch bits (the byte last stored for the data register).
constexpr std::uint8_t LatchDataRelease = 0x01;  // 1: data pin released to the device
constexpr std::uint8_t LatchClock = 0x02;        // lowered only in the value written
constexpr std::uint8_t LatchVppOff = 0x04;
constexpr std::uint8_t LatchVddOff = 0x08;
constexpr std::uint8_t LatchDataOutInv = 0x10;   // 0 sends a 1 bit
// Status register bits.
constexpr std::uint8_t StatusSense = 0x20;       // follows the switched VDD
constexpr std::uint8_t StatusDataIn = 0x80;      // data from the device

// Called by power_on when the sense line stays low with VDD switched on (the
// box lost its supply): the front end tells the user, and VDD is switched off
// once it returns. The operation then runs on under the supply-off guard.
extern void (*SupplyMissingReport)();

// The value read from port 0x61 by the latest timer_init.
extern std::uint8_t SavedPort61;

// The sum of every delay asked for so far, in timer ticks: what a run would
// take on a port and a processor that cost no time. The benchmark sets the
// real time of a run against it.
extern std::uint64_t LinkMinimumTicks;

void timer_init();
void timer_restore();
void delay_ticks(std::uint16_t n);
// Waits until at least 2 ticks of timer channel 2 have passed, reading its
// running count without reloading it, so that a pulse being timed on the same
// channel goes on undisturbed. Writes nothing to the programmer port.
void frame_gap();
void pulse_timer_start();
void pulse_timer_wait(std::uint16_t n);
void power_on();
void power_off();
int read_sense();
// 0 when the box answers (its sense line follows VDD), -1 when not.
int detect_programmer();
