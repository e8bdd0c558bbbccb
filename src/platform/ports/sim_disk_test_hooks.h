#pragma once

// Faults of the simulated box's disk (platform/ports/sim_disk.h), for tests.

enum class SimDiskCall {
  Take,    // taking and reading the chip file
  Write,   // any write: a word written through, a new file, the log
  Sync,    // the flush to the disk
  Rename,  // the rename that puts a new chip file in place
};
// The next `times` calls of this kind (every one with SimDiskEveryCall)
// fail with err, as if the system had said so.
constexpr int SimDiskEveryCall = -1;
void sim_disk_inject_error(SimDiskCall call, int err, int times = 1);
// Forgets an error that no call has taken yet.
void sim_disk_clear_injected_error();
