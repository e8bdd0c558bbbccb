#include "platform/timing/wake_margin.h"

namespace {

int wait_class(std::uint64_t wait_ns) {
  if (wait_ns < 200000) return 0;
  return wait_ns < 2000000 ? 1 : 2;
}

}  // namespace

std::uint64_t wake_margin(const WakeMargins& margins, std::uint64_t wait_ns) {
  return margins.ns[wait_class(wait_ns)];
}

void wake_margin_learn(WakeMargins* margins, std::uint64_t wait_ns, std::uint64_t late_ns) {
  std::uint64_t& m = margins->ns[wait_class(wait_ns)];
  if (late_ns > m)
    m = m + WakeMarginUpNs < WakeMarginMostNs ? m + WakeMarginUpNs : WakeMarginMostNs;
  else
    m = m > WakeMarginLeastNs + WakeMarginDownNs ? m - WakeMarginDownNs : WakeMarginLeastNs;
}
