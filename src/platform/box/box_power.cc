#include "platform/box/box_power.h"

#include <csignal>

namespace {

// Bit n set: VDD or VPP on at LPTn+1.
volatile std::sig_atomic_t PoweredPorts = 0;

void (*OffSteps[3])() = {nullptr, nullptr, nullptr};
void (*OnStep)() = nullptr;

}  // namespace

bool box_power_on() { return PoweredPorts != 0; }

void box_power_when_off(BoxOffStep step, void (*run)()) { OffSteps[static_cast<int>(step)] = run; }

void box_power_when_on(void (*run)()) { OnStep = run; }

void box_power_before_write(int lpt_index, std::uint8_t value) {
  // VPP alone on the chip's MCLR pin is as much a reason not to stop or
  // block as VDD (the port doctor raises it alone).
  if (!box_supply_on(value)) return;
  bool first = PoweredPorts == 0;
  PoweredPorts = PoweredPorts | (1 << lpt_index);
  if (first && OnStep) OnStep();
}

bool box_power_after_write(int lpt_index, std::uint8_t value) {
  int bit = 1 << lpt_index;
  if (box_supply_on(value) || (PoweredPorts & bit) == 0) return false;
  PoweredPorts = PoweredPorts & ~bit;
  return true;
}

void box_power_run_off_steps() {
  for (void (*run)() : OffSteps) {
    // A step may write to the port itself; one that switched a box on again
    // leaves the rest for that box's own end.
    if (box_power_on()) return;
    if (run) run();
  }
}

void box_power_forget(int lpt_index) { PoweredPorts = PoweredPorts & ~(1 << lpt_index); }
