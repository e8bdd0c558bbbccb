#pragma once
#include <cstdint>

// The programmer box at its two registers: which bit of the parallel port's
// data register drives which line, and which bit of its status register
// reads which. Every part of the program that writes or reads the box names
// its bits from here; the simulated box keeps its own account of the wiring,
// so that each checks the other.

// Data register, always written whole. Every line is off or idle while its
// bit is 1, so 0xFF switches the box off.
constexpr std::uint8_t BoxDataRelease = 0x01;  // 1: the data pin released to the device
constexpr std::uint8_t BoxClock = 0x02;        // the device's clock pin is its inverse
constexpr std::uint8_t BoxVppOff = 0x04;       // 1: programming voltage off
constexpr std::uint8_t BoxVddOff = 0x08;       // 1: the device's supply off
constexpr std::uint8_t BoxDataOutInv = 0x10;   // while driven, the data pin is its inverse
constexpr std::uint8_t BoxOff = 0xFF;          // VDD and VPP off, every line idle

// Status register.
constexpr std::uint8_t BoxSense = 0x20;   // high while the switched VDD is on
constexpr std::uint8_t BoxDataIn = 0x80;  // the level of the device's data pin

// The levels a data register byte puts on the lines.
constexpr bool box_vdd_on(std::uint8_t data) { return (data & BoxVddOff) == 0; }
constexpr bool box_vpp_on(std::uint8_t data) { return (data & BoxVppOff) == 0; }
// Either supply: VPP alone on the chip's MCLR pin counts as a box switched on.
constexpr bool box_supply_on(std::uint8_t data) { return box_vdd_on(data) || box_vpp_on(data); }
constexpr bool box_clock_high(std::uint8_t data) { return (data & BoxClock) == 0; }
constexpr bool box_drives_data(std::uint8_t data) { return (data & BoxDataRelease) == 0; }
// The level the box drives the data pin to, while it drives it.
constexpr bool box_data_out_high(std::uint8_t data) { return (data & BoxDataOutInv) == 0; }
