#include "platform/simulated/sim_disk_test_hooks.h"

namespace {

int InjectedTimes = 0;  // SimDiskEveryCall: until cleared
SimDiskCall InjectedCall = SimDiskCall::Take;
int InjectedErr = 0;

int take_injected(SimDiskCall call) {
  if (InjectedTimes == 0 || InjectedCall != call) return 0;
  if (InjectedTimes > 0) InjectedTimes--;
  return InjectedErr;
}

}  // namespace

void sim_disk_inject_error(SimDiskCall call, int err, int times) {
  InjectedTimes = times;
  InjectedCall = call;
  InjectedErr = err;
  ActiveSimDiskWatch = take_injected;
}

void sim_disk_clear_injected_error() { InjectedTimes = 0; }
