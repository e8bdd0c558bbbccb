#pragma once
#include <cstdint>
#include <functional>

#include "platform/box/box_definition.h"

// The simulated box wired by a box definition. SimBox has the classic box's
// circuit; these functions are the wires between the lines a definition
// names and that circuit, written here on their own (not with the program's
// box_wiring.h), so that a definition run on the simulated box checks the
// program's side of the wiring instead of repeating it.

// The classic data register byte that the definition's output lines make,
// given each line's level (high or not) as the host drives it.
std::uint8_t sim_wired_data(const BoxDefinition& box,
                            const std::function<bool(const BoxLine&)>& pin_high);

// The level the box puts on each of the definition's input lines for the
// classic status byte: set_pin(line, high) for sense and data-in.
void sim_wired_inputs(const BoxDefinition& box, std::uint8_t classic_status,
                      const std::function<void(const BoxLine&, bool)>& set_pin);

// A parallel port's pins as the registers set them: the data register as it
// is; the control register with strobe, autofeed and select-in (bits 0, 1,
// 3) inverted by the port.
bool sim_port_pin_high(const BoxLine& line, std::uint8_t data, std::uint8_t control);
// The status register a port shows for its pins: BUSY (bit 7) inverted;
// pins nothing drives float high.
std::uint8_t sim_port_status(const BoxDefinition& box, std::uint8_t classic_status);
