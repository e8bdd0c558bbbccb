#pragma once
#include "platform/simulated/sim_disk_watch.h"

// Faults of the simulated box's disk (platform/simulated/sim_disk.h), for tests.

// The next `times` calls of this kind (every one with SimDiskEveryCall)
// fail with err, as if the system had said so.
constexpr int SimDiskEveryCall = -1;
void sim_disk_inject_error(SimDiskCall call, int err, int times = 1);
// Forgets an error that no call has taken yet.
void sim_disk_clear_injected_error();
