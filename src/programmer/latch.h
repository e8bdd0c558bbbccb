#pragma once
#include <cstdint>

// PortLatch, the byte last stored for the box's data register, and the only
// operations that change it. A bit is changed in PortLatch and then the
// whole byte is written, so the register always mirrors PortLatch. The clock
// bit is the one exception: it is lowered only in the value written, never in
// PortLatch itself.

// PortLatch bits.
constexpr std::uint8_t LatchDataRelease = 0x01;  // 1: data pin released to the device
constexpr std::uint8_t LatchClock = 0x02;        // lowered only in the value written
constexpr std::uint8_t LatchVppOff = 0x04;
constexpr std::uint8_t LatchVddOff = 0x08;
constexpr std::uint8_t LatchDataOutInv = 0x10;  // 0 sends a 1 bit

// The LPT base address the link drives: LinkPort while a device operation
// runs on a port of its own (engine.h), else the screen's LptBase.
extern std::uint16_t LinkPort;
std::uint16_t link_port();

// Writes PortLatch to the data register.
void write_latch();
// Writes PortLatch less its clock bit: the first half of a clock period.
void write_latch_clock_low();
// Sets or clears the bits of mask in PortLatch, then writes it.
void set_latch_bits(std::uint8_t mask);
void clear_latch_bits(std::uint8_t mask);
// Puts a bit to send into the data-out bit (inverted: cleared for a 1), in
// PortLatch only; the next write carries it.
void set_data_out(bool bit);
