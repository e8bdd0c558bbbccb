#include "support/late_vpp.h"

#include "model/device_image.h"
#include "platform/box/box_bits.h"
#include "platform/ports/ports_test_hooks.h"

namespace {

int Stalls = 0;
std::uint8_t Last = BoxOff;
std::uint64_t VddRoseNs = 0;
bool VppJustRose = false;
std::vector<VppEntry> Entries;

void watch(const PortAccess& a, unsigned kind) {
  if (kind != RecordLpt || !a.out || a.port != Lpt1Base) return;
  if (VppJustRose) {
    Entries.back().left_at_once = a.value == (Last | BoxVppOff);
    VppJustRose = false;
  }
  if (!box_vdd_on(Last) && box_vdd_on(a.value)) {
    VddRoseNs = a.t_ns;
    // power_on's VDD write holds the data pin low (the box test's does not).
    if (box_drives_data(a.value) && Stalls > 0) {
      --Stalls;
      ports_test_stall_clock(StallNs);
    }
  }
  if (!box_vpp_on(Last) && box_vpp_on(a.value)) {
    Entries.push_back({a.t_ns - VddRoseNs, false});
    VppJustRose = true;
  }
  Last = a.value;
}

}  // namespace

void stall_vdd_to_vpp(int stalls) {
  Stalls = stalls;
  Last = BoxOff;
  VppJustRose = false;
  Entries.clear();
  ports_test_observe(watch);
}

std::vector<VppEntry> vpp_entries() { return Entries; }
