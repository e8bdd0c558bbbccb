#pragma once
#include <cstdint>
#include <vector>

// A process kept from running in the wait from VDD to VPP: the next `stalls`
// entries of programming mode on LPT1 find the virtual clock moved on by
// StallNs just after their VDD write, as a preempted process finds it, so
// that VPP rises late. Installs its own watch on the port accesses (in place
// of the recorder of port_recorder.h) and keeps every VPP rise of LPT1.
constexpr std::uint64_t StallNs = 10000000;
void stall_vdd_to_vpp(int stalls);

struct VppEntry {
  std::uint64_t vdd_to_vpp_ns;  // from the VDD write to the VPP write
  // The next write switched VPP off and changed nothing else: no clock edge,
  // so no command reached the chip in that entry.
  bool left_at_once;
};
std::vector<VppEntry> vpp_entries();
