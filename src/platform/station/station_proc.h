#pragma once
#include <string>

// Where station_facts.cc reads the kernel's process facts: "/proc", or a
// tree of the same shape that a test makes (PID/stat,
// sys/kernel/random/boot_id).
extern std::string StationProcRoot;
