#pragma once
#include <cstdint>

#include "platform/box/box_lines.h"

// Between the link and a box's real lines. The link writes and reads every
// box in the classic box's register language: the byte it keeps for the data
// register (bit 0 low: drive the data pin; bit 1 low: clock high; bit 2 low:
// VPP on; bit 3 low: VDD on; bit 4 low: a 1 on the data pin) and the status
// byte it reads (bit 5: sense; bit 7: the data pin). These functions take
// that language to the lines a definition names and back. All of them are
// plain bit work, safe in a signal handler.

// Bit (1 << signal) set: that signal is active.
using BoxLevels = unsigned;
constexpr BoxLevels box_bit(BoxSignal s) { return 1u << static_cast<int>(s); }

// The output signals the link's data byte asks for.
BoxLevels box_levels_from_latch(std::uint8_t latch);
// The link's status byte: sense and data in at their bits (box_bits.h), the
// other bits from other_bits.
std::uint8_t box_latch_status(BoxLevels inputs, std::uint8_t other_bits);

// The level on a parallel port pin for a register value, and back: the port
// inverts status bit 7 (BUSY) and control bits 0, 1 and 3 (strobe, autofeed,
// select-in); the data register and the other bits show the pins as they are.
constexpr std::uint8_t StatusInvertedBits = 0x80;
constexpr std::uint8_t ControlInvertedBits = 0x0B;
constexpr std::uint8_t ControlPinBits = 0x0F;
// The control register of an idle port: a PC's firmware and the kernel's
// parport driver leave it so, and the kernel writes it again when a program
// claims the port (strobe, autofeed and init pins high, select-in low).
constexpr std::uint8_t ControlIdleRegister = 0x0C;

// The parallel port registers for the outputs. The data register keeps the
// definition's off value in every bit that carries no signal; the control
// register holds its unused pins high, its interrupt enable off and its data
// direction forward (the data register drives its pins).
std::uint8_t box_data_register(const BoxDefinition& box, BoxLevels outputs);
std::uint8_t box_control_register(const BoxDefinition& box, BoxLevels outputs);
// The link's status byte for the status register the port shows.
std::uint8_t box_link_status(const BoxDefinition& box, std::uint8_t status_register);

// A GPIO box's lines in the order of its one line request: every wired
// signal in BoxSignal order.
struct BoxGpioLines {
  unsigned count = 0;
  BoxSignal signal[BoxSignalCount];
  unsigned offset[BoxSignalCount];
  std::uint64_t outputs = 0;  // bit i set: request line i is an output
  std::uint64_t inputs = 0;
};
BoxGpioLines box_gpio_lines(const BoxDefinition& box);
// The physical levels of the request's lines (bit i: line i high) for the
// outputs; input lines' bits are 0.
std::uint64_t box_gpio_values(const BoxDefinition& box, const BoxGpioLines& lines,
                              BoxLevels outputs);
// The link's status byte for the levels read from the request's lines.
std::uint8_t box_gpio_link_status(const BoxDefinition& box, const BoxGpioLines& lines,
                                  std::uint64_t values);
