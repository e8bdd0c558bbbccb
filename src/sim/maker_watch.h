#pragma once
#include <cstdint>

// What a chip keeps of the host's pulses at its location, for the rules of
// the maker's programming method (maker_rules.h), and the method's limits.

struct SimMakerWatch {
  bool loaded = false;                // a Load Data since the latest Begin Programming
  int attempts = 0;                   // pulses with a Read Data after them
  int unread = 0;                     // pulses since the latest Read Data
  std::uint64_t config_pulse_ns = 0;  // pulse time given to the configuration word
  int config_pulses = 0;
};

constexpr std::uint64_t SimMakerConfigNs = 10000000;  // 10 ms
constexpr std::uint64_t SimMakerVppWithinNs = 9000000;
