#pragma once
#include <memory>
#include <string>

#include "platform/box/box_definition.h"
#include "platform/box/lpt_backend.h"

class SimBox;

// The simulated box, made from the text after "sim:". Refused options or a
// chip file that cannot be used give a backend with nothing attached whose
// notice begins "sim: " and says why.
//
// The box is wired as wiring says. For the classic box it takes the data
// register as it is, through the simulator's own classic circuit. For a
// parallel port definition it takes the data and control registers that
// wired_backend makes and reads their pins through the simulator's own wires
// (sim/wired_box.h); for a GPIO definition it takes the link's bytes and
// sets the GPIO lines from them as the GPIO backend does, then reads those.
std::unique_ptr<LptBackend> sim_backend(const std::string& options,
                                        const BoxDefinition& wiring = box_classic());
// The box behind a simulated backend (or a wired one around it), or null
// for any other backend.
SimBox* sim_backend_box(LptBackend& backend);
