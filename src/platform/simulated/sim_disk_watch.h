#pragma once

// The calls of the simulated box's disk (sim_disk.cc) that a watch may fail.
// Only the tests set a watch (sim_disk_test_hooks.cc, injected faults); in
// the program it stays null and every call goes to the system.
enum class SimDiskCall {
  Take,    // taking and reading the chip file
  Write,   // any write: a word written through, a new file, the log
  Sync,    // the flush to the disk
  Rename,  // the rename that puts a new chip file in place
};
// 0 lets the call go on; an errno fails it as if the system had said so.
using SimDiskWatch = int (*)(SimDiskCall call);
extern SimDiskWatch ActiveSimDiskWatch;
