#include "platform/ports/ports.h"

#include <cstdio>

#include "platform/box/box_bits.h"
#include "platform/box/box_power.h"
#include "platform/ports/lpt.h"
#include "platform/ports/port_observer.h"
#include "platform/ports/trace.h"
#include "platform/timing/clock.h"
#include "platform/timing/timer.h"

LptPort LptPorts[2];

PortObserver ActivePortObserver = nullptr;

namespace {

// The wait of power_off between VPP and VDD: more than 100 ticks of the
// 1.193182 MHz timer, 101 of them, rounded up to the nanosecond (84.65 us).
constexpr std::uint64_t VppToVddNs = (101 * 1000000000ULL + 1193181) / 1193182;

void observe(std::uint16_t port, std::uint8_t value, bool out, std::uint64_t t_ns, unsigned kind) {
  if (ActivePortObserver) ActivePortObserver(PortAccess{port, value, out, t_ns}, kind);
}

bool is_timer_port(std::uint16_t port) { return port == 0x42 || port == 0x43 || port == 0x61; }

}  // namespace

int lpt_index_of(std::uint16_t port) {
  for (int i = 0; i < 2; ++i)
    if (port == LptBases[i] || port == LptBases[i] + 1) return i;
  return -1;
}

std::uint8_t inb(std::uint16_t port) {
  clock_port_access();
  std::uint64_t t = clock_now_ns();
  std::uint8_t value = 0xFF;
  int index = lpt_index_of(port);
  if (index >= 0) {
    LptPort& lpt = LptPorts[index];
    value = port == LptBases[index] ? lpt.last_data : lpt.backend->read_status(t);
    trace_access(t, false, port, value);
    observe(port, value, false, t, RecordLpt);
  } else if (is_timer_port(port)) {
    value = timer_in(port);
    observe(port, value, false, t, RecordTimer);
  }
  return value;
}

namespace {

// One write of LPT index's data register, seen by the trace, the observer
// and the account of which box is on.
void write_data_register(int index, std::uint8_t value, std::uint64_t t) {
  const std::uint16_t port = LptBases[index];
  trace_access(t, true, port, value);
  observe(port, value, true, t, RecordLpt);
  LptPort& lpt = LptPorts[index];
  box_power_before_write(index, value);
  lpt.last_data = value;
  lpt.data_known = true;
  lpt.backend->write_data(value, t);
  if (box_power_after_write(index, value)) {
    // The end of a visit: a reader of the trace sees the box off, and a
    // process killed from now on loses none of it.
    trace_flush();
    box_power_run_off_steps();
  }
}

// Whether a write of value would take VDD and VPP off together: the chip
// asks for VPP first. A port whose lines are not known may have both on.
bool drops_vdd_with_vpp(const LptPort& lpt, std::uint8_t value) {
  if (box_vdd_on(value) || box_vpp_on(value)) return false;
  return !lpt.data_known || (box_vdd_on(lpt.last_data) && box_vpp_on(lpt.last_data));
}

}  // namespace

void outb(std::uint16_t port, std::uint8_t value) {
  clock_port_access();
  std::uint64_t t = clock_now_ns();
  int index = lpt_index_of(port);
  if (index >= 0) {
    if (port != LptBases[index]) {
      // The status register cannot be written.
      trace_access(t, true, port, value);
      observe(port, value, true, t, RecordLpt);
      return;
    }
    if (drops_vdd_with_vpp(LptPorts[index], value)) {
      // VPP off first, VDD as it is (on, when not known: VDD alone for a
      // moment harms no chip), then more than 100 timer ticks before VDD.
      const LptPort& lpt = LptPorts[index];
      std::uint8_t vpp_off = lpt.data_known ? static_cast<std::uint8_t>(lpt.last_data | BoxVppOff)
                                            : static_cast<std::uint8_t>(BoxOff & ~BoxVddOff);
      write_data_register(index, vpp_off, t);
      clock_hold_access(t, VppToVddNs);
      clock_port_access();
      t = clock_now_ns();
    }
    write_data_register(index, value, t);
  } else if (is_timer_port(port)) {
    observe(port, value, true, t, RecordTimer);
    timer_out(port, value);
  }
}

void ports_sleep_ticks(std::uint32_t ticks) { timer_sleep_ticks(ticks); }

std::string ports_save_problem() {
  std::string problems;
  for (int i = 0; i < 2; ++i) {
    std::string problem = LptPorts[i].backend->save();
    if (problem.empty()) continue;
    if (!problems.empty()) problems += "; ";
    problems += "LPT" + std::to_string(i + 1) + ": " + problem;
  }
  return problems;
}

std::string ports_simulated_chip(int lpt) { return LptPorts[lpt - 1].backend->simulated_chip(); }

std::string ports_next_chip(int number) {
  std::string problems;
  for (int i = 0; i < 2; ++i) {
    std::string problem = LptPorts[i].backend->next_chip(number);
    if (problem.empty()) continue;
    if (!problems.empty()) problems += "; ";
    problems += "LPT" + std::to_string(i + 1) + ": " + problem;
  }
  return problems;
}

int ports_lpt_switch_off(int lpt) {
  LptBackend& backend = *LptPorts[lpt - 1].backend;
  if (backend.nothing_attached()) return 0;
  outb(LptBases[lpt - 1], BoxOff);
  return backend.in_use() ? 1 : -1;
}

void ports_close() {
  for (int i = 0; i < 2; ++i) {
    LptBackend& backend = *LptPorts[i].backend;
    // VDD and VPP off, whatever the program was doing. A port that was never
    // taken is left alone: it may be a printer's.
    if (backend.in_use()) outb(LptBases[i], BoxOff);
    std::string problem = backend.close();
    if (!problem.empty()) std::fprintf(stderr, "pic8prog: LPT%d: %s\n", i + 1, problem.c_str());
    lpt_detach(i);
  }
  trace_close();
}

void ports_emergency_off() {
  // As power_off does it: VPP off first, VDD only after more than 100 timer
  // ticks, since the chip must never have VPP without VDD. Every box's VPP,
  // one wait for all, then every box's VDD; the trace last, so that a trace
  // pipe slow to take its lines cannot keep a supply on.
  LptBackend* backends[2] = {LptPorts[0].live.load(), LptPorts[1].live.load()};
  std::uint8_t vpp_off[2] = {BoxOff, BoxOff};
  bool vpp_written[2] = {false, false};
  bool off[2] = {false, false};
  std::uint64_t t_vpp = clock_now_ns_signal_safe();
  for (int i = 0; i < 2; ++i) {
    std::uint8_t last = LptPorts[i].last_data;
    if (!backends[i] || !box_vpp_on(last)) continue;
    vpp_off[i] = static_cast<std::uint8_t>(last | BoxVppOff);
    vpp_written[i] = backends[i]->emergency_write(vpp_off[i]);
  }
  if (vpp_written[0] || vpp_written[1]) clock_wait_signal_safe(VppToVddNs);
  std::uint64_t t_vdd = clock_now_ns_signal_safe();
  for (int i = 0; i < 2; ++i) {
    off[i] = backends[i] && backends[i]->emergency_write(BoxOff);
    // What the lines hold now: a later ending writes 0xFF once, not VPP again.
    if (off[i]) LptPorts[i].last_data = BoxOff;
  }
  for (int i = 0; i < 2; ++i) {
    if (vpp_written[i]) trace_emergency(t_vpp, true, LptBases[i], vpp_off[i]);
    if (off[i]) trace_emergency(t_vdd, true, LptBases[i], BoxOff);
  }
}
