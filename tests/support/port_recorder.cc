#include "support/port_recorder.h"

namespace {

unsigned RecordWhat = 0;
std::vector<PortAccess> Accesses;

void record(const PortAccess& access, unsigned kind) {
  if (RecordWhat & kind) Accesses.push_back(access);
}

}  // namespace

void ports_test_record(unsigned what) {
  RecordWhat = what;
  Accesses.clear();
  Accesses.shrink_to_fit();
  ports_test_observe(what ? record : nullptr);
}

const std::vector<PortAccess>& ports_test_accesses() { return Accesses; }

void ports_test_clear_accesses() { Accesses.clear(); }

std::vector<std::uint8_t> ports_test_data_writes(std::uint16_t data_port) {
  std::vector<std::uint8_t> writes;
  for (const PortAccess& a : Accesses)
    if (a.out && a.port == data_port) writes.push_back(a.value);
  return writes;
}

int ports_test_timer_latches() {
  int n = 0;
  for (const PortAccess& a : Accesses)
    if (a.out && a.port == 0x43 && a.value == 0x80) ++n;
  return n;
}
