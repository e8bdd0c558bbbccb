#include "platform/ports/ports_test_hooks.h"

#include "platform/ports/direct_io.h"
#include "platform/ports/gpio.h"
#include "platform/ports/lpt.h"
#include "platform/ports/ports.h"
#include "platform/ports/ppdev.h"
#include "platform/ports/trace.h"
#include "platform/simulated/sim_backend.h"
#include "platform/timing/clock.h"
#include "platform/timing/clock_state.h"
#include "platform/timing/timer_state.h"

namespace {

void clock_use_monotonic() {
  PortClock.virtual_clock = false;
  PortClock.monotonic_start_ns = clock_monotonic_raw_ns();
  PortClock.monotonic_started = true;
}

void clock_use_virtual(std::uint64_t access_ns) {
  PortClock.virtual_clock = true;
  PortClock.virtual_ns = 0;
  PortClock.access_ns = access_ns;
}

void timer_reset() { TimerState = TimerEmulation{}; }

}  // namespace

void ports_test_use_virtual_clock(std::uint64_t access_ns) {
  clock_use_virtual(access_ns);
  timer_reset();
}

void ports_test_use_monotonic_clock() {
  clock_use_monotonic();
  timer_reset();
}

std::uint64_t ports_test_now_ns() { return clock_now_ns(); }

void ports_test_stall_clock(std::uint64_t ns) {
  if (PortClock.virtual_clock) PortClock.virtual_ns += ns;
}

int ports_test_attach_sim(int lpt, const std::string& options) {
  lpt_attach_named(lpt - 1, "sim:" + options);
  return ports_test_sim(lpt) ? 0 : -1;
}

SimBox* ports_test_sim(int lpt) { return sim_backend_box(*LptPorts[lpt - 1].backend); }

void ports_test_attach(int lpt, std::unique_ptr<LptBackend> backend) {
  lpt_detach(lpt - 1);
  lpt_attach(lpt - 1, std::move(backend));
}

void ports_test_attach_named(int lpt, const std::string& choice) {
  lpt_attach_named(lpt - 1, choice);
}

void ports_test_use_ppdev_calls(const PpdevCalls* calls) {
  ActivePpdevCalls = calls ? calls : &RealPpdevCalls;
}

void ports_test_use_direct_io_calls(const DirectIoCalls* calls) {
  ActiveDirectIoCalls = calls ? calls : &RealDirectIoCalls;
}

void ports_test_use_gpio_calls(const GpioCalls* calls) {
  ActiveGpioCalls = calls ? calls : &RealGpioCalls;
}

void ports_test_observe(PortObserver observer) { ActivePortObserver = observer; }

std::uint8_t ports_test_port61() { return TimerState.port61; }

void ports_test_set_port61(std::uint8_t value) { timer_set_gate_inputs(value, TimerState.frozen); }

void ports_test_observe_sleeps(void (*observer)(std::uint64_t ns)) {
  TimerState.sleep_observer = observer;
}

void ports_test_freeze_timer(bool frozen) { timer_set_gate_inputs(TimerState.port61, frozen); }

void ports_test_run_timer_fast(std::uint32_t factor) {
  std::uint64_t now = clock_now_ns();
  // The ticks counted so far stay as they were.
  std::uint16_t count = timer_count_now(now);
  TimerState.speed = factor ? factor : 1;
  Channel2& channel = TimerState.channel;
  if (channel.counting) {
    channel.reload = count;
    channel.open_ns = 0;
    channel.open_since = now;
  }
}

int ports_test_open_trace(const std::string& path) { return trace_open(path, nullptr); }

void ports_test_reset() {
  // The backends go while their own calls are still in force.
  lpt_detach(0);
  lpt_detach(1);
  trace_close();
  ActivePortObserver = nullptr;
  ActivePpdevCalls = &RealPpdevCalls;
  ActiveDirectIoCalls = &RealDirectIoCalls;
  ActiveGpioCalls = &RealGpioCalls;
  ports_use_box(box_classic());
  clock_use_monotonic();
  timer_reset();
}
