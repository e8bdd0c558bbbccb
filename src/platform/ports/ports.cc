#include "platform/ports/ports.h"

#include <cstdio>

#include "platform/ports/clock.h"
#include "platform/ports/lpt.h"
#include "platform/ports/port_observer.h"
#include "platform/ports/timer.h"
#include "platform/ports/trace.h"

LptPort LptPorts[2];

PortObserver ActivePortObserver = nullptr;

namespace {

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

void outb(std::uint16_t port, std::uint8_t value) {
  clock_port_access();
  std::uint64_t t = clock_now_ns();
  int index = lpt_index_of(port);
  if (index >= 0) {
    trace_access(t, true, port, value);
    observe(port, value, true, t, RecordLpt);
    // The status register cannot be written.
    if (port == LptBases[index]) {
      LptPort& lpt = LptPorts[index];
      lpt.last_data = value;
      lpt.backend->write_data(value, t);
    }
  } else if (is_timer_port(port)) {
    observe(port, value, true, t, RecordTimer);
    timer_out(port, value);
  }
}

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

void ports_close() {
  for (int i = 0; i < 2; ++i) {
    LptBackend& backend = *LptPorts[i].backend;
    // VDD and VPP off, whatever the program was doing. A port that was never
    // taken is left alone: it may be a printer's.
    if (backend.in_use()) outb(LptBases[i], 0xFF);
    std::string problem = backend.close();
    if (!problem.empty()) std::fprintf(stderr, "pic8prog: LPT%d: %s\n", i + 1, problem.c_str());
    lpt_detach(i);
  }
  trace_close();
}

void ports_emergency_off() {
  std::uint64_t t = clock_now_ns_signal_safe();
  // Every box off first, then the trace: a trace pipe that is slow to take
  // its lines must not keep the second port's supply on.
  bool off[2] = {false, false};
  for (int i = 0; i < 2; ++i) {
    LptBackend* backend = LptPorts[i].live.load();
    off[i] = backend && backend->emergency_off();
  }
  for (int i = 0; i < 2; ++i)
    if (off[i]) trace_emergency(t, true, LptBases[i], 0xFF);
}
