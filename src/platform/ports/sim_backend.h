#pragma once
#include <memory>
#include <string>

#include "platform/ports/lpt_backend.h"

class SimBox;

// The simulated box, made from the text after "sim:". Refused options or a
// chip file that cannot be used give a backend with nothing attached whose
// notice begins "sim: " and says why.
std::unique_ptr<LptBackend> sim_backend(const std::string& options);
// The box behind a simulated backend, or null for any other backend.
SimBox* sim_backend_box(LptBackend& backend);
