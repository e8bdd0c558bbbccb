#pragma once
#include <cstdint>

#include "platform/box/box_bits.h"

// PortLatch, the byte last stored for the box's data register, and the only
// operations that change it. A bit is changed in PortLatch and then the
// whole byte is written, so the register always mirrors PortLatch. The clock
// bit is the one exception: it is lowered only in the value written, never in
// PortLatch itself. The bits are the box's (platform/box/box_bits.h).

// The LPT base address the link drives: the port of the LinkScope open
// (link.h), 0 outside one, where a write reaches no box.
std::uint16_t link_port();
// Told of every write of the data register (the link keeps it): a write
// ends what a wait since the last one did for the gap before a frame.
void link_latch_written();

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
