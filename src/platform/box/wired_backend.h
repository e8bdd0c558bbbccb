#pragma once
#include <memory>

#include "platform/box/box_definition.h"
#include "platform/box/lpt_backend.h"

// A parallel port (ppdev, io or the simulated box's port) with a box wired
// otherwise than the classic box. The link writes and reads it in the classic
// box's register language, as it does every box; this backend puts each
// signal on the line the definition names, the control register's through
// write_control, and gives the link its status byte back. The classic box
// needs none of it: its definition is that language.
//
// Within one write, a supply that goes off goes first and one that comes on
// last: VPP's register is written first when VPP switches off, VDD's first
// when VDD switches on.
std::unique_ptr<LptBackend> wired_backend(std::unique_ptr<LptBackend> port,
                                          const BoxDefinition& box);
// The port under a wired backend, or backend itself.
LptBackend& wired_backend_port(LptBackend& backend);
