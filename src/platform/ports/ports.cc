#include "platform/ports/ports.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/ports/clock.h"
#include "platform/ports/direct_io.h"
#include "platform/ports/lpt.h"
#include "platform/ports/ports_test_hooks.h"
#include "platform/ports/ppdev.h"
#include "platform/ports/timer.h"
#include "platform/ports/trace.h"

LptPort LptPorts[2];

namespace {

unsigned RecordWhat = 0;
std::vector<PortAccess> Accesses;

void record(std::uint16_t port, std::uint8_t value, bool out, std::uint64_t t_ns, unsigned kind) {
  if (RecordWhat & kind) Accesses.push_back({port, value, out, t_ns});
}

// A ppdev node is claimed at its first access, so that merely starting the
// program does not take the port from another driver. A claim that fails
// leaves the port with nothing attached and says why.
bool ppdev_ready(LptPort& lpt, int index) {
  if (lpt.claimed) return true;
  std::string why;
  if (ppdev_claim(lpt.fd, lpt.node, &why) == 0) {
    lpt.claimed = true;
    return true;
  }
  lpt_fail(index, why);
  return false;
}

void lpt_write_data(int index, std::uint8_t value, std::uint64_t t_ns) {
  LptPort& lpt = LptPorts[index];
  lpt.last_data = value;
  switch (lpt.kind) {
    case LptKind::Ppdev:
      if (ppdev_ready(lpt, index)) ppdev_write_data(lpt.fd, value);
      break;
    case LptKind::DirectIo:
      direct_io_write(LptBases[index], value);
      break;
    case LptKind::Sim:
      lpt.sim->write_data(value, t_ns);
      break;
    case LptKind::Fake:
    case LptKind::None:
      break;
  }
}

std::uint8_t lpt_read_status(int index, std::uint64_t t_ns) {
  LptPort& lpt = LptPorts[index];
  switch (lpt.kind) {
    case LptKind::Ppdev:
      return ppdev_ready(lpt, index) ? ppdev_read_status(lpt.fd) : 0xFF;
    case LptKind::DirectIo:
      return direct_io_read(static_cast<std::uint16_t>(LptBases[index] + 1));
    case LptKind::Sim:
      return lpt.sim->read_status(t_ns);
    case LptKind::Fake:
      return lpt.fake_status ? lpt.fake_status(lpt.last_data) : 0xFF;
    case LptKind::None:
      break;
  }
  // An unconnected port floats high.
  return 0xFF;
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
    // The data register is write-only for this program; reading it gives
    // what was last written, as on a PC in compatibility mode.
    value = port == LptBases[index] ? LptPorts[index].last_data : lpt_read_status(index, t);
    trace_access(t, false, port, value);
    record(port, value, false, t, RecordLpt);
  } else if (is_timer_port(port)) {
    value = timer_in(port);
    record(port, value, false, t, RecordTimer);
  }
  return value;
}

void outb(std::uint16_t port, std::uint8_t value) {
  clock_port_access();
  std::uint64_t t = clock_now_ns();
  int index = lpt_index_of(port);
  if (index >= 0) {
    trace_access(t, true, port, value);
    record(port, value, true, t, RecordLpt);
    // The status register cannot be written.
    if (port == LptBases[index]) lpt_write_data(index, value, t);
  } else if (is_timer_port(port)) {
    record(port, value, true, t, RecordTimer);
    timer_out(port, value);
  }
}

void ports_close() {
  for (int i = 0; i < 2; ++i) {
    LptPort& lpt = LptPorts[i];
    if (lpt.kind == LptKind::None) continue;
    // VDD and VPP off, whatever the program was doing.
    outb(LptBases[i], 0xFF);
    if (lpt.kind == LptKind::Sim) {
      std::string error;
      if (lpt.sim->save(&error) != 0)
        std::fprintf(stderr, "pic8prog: LPT%d: the simulated chip was not saved: %s\n", i + 1,
                     error.c_str());
    }
    lpt_detach(i);
  }
  trace_close();
}

void ports_emergency_off() {
  std::uint64_t t = clock_now_ns_signal_safe();
  for (int i = 0; i < 2; ++i) {
    LptPort& lpt = LptPorts[i];
    if (lpt.kind == LptKind::None) continue;
    if (lpt.kind == LptKind::Ppdev && lpt.claimed) ppdev_emergency_write(lpt.fd, 0xFF);
    if (lpt.kind == LptKind::DirectIo) direct_io_write(LptBases[i], 0xFF);
    // A simulated box dies with the process; its code is not safe to run
    // in a signal handler, and there is no real supply to switch off.
    trace_emergency(t, true, LptBases[i], 0xFF);
  }
}

// --- test hooks ---

void ports_test_use_virtual_clock(std::uint64_t access_ns) {
  clock_use_virtual(access_ns);
  timer_reset();
}

void ports_test_use_monotonic_clock() {
  clock_use_monotonic();
  timer_reset();
}

std::uint64_t ports_test_now_ns() { return clock_now_ns(); }

int ports_test_attach_sim(int lpt, const std::string& options) {
  lpt_attach_sim(lpt - 1, options);
  return LptPorts[lpt - 1].kind == LptKind::Sim ? 0 : -1;
}

SimBox* ports_test_sim(int lpt) { return LptPorts[lpt - 1].sim.get(); }

void ports_test_attach_none(int lpt) { lpt_detach(lpt - 1); }

void ports_test_attach_fake(int lpt, std::function<std::uint8_t(std::uint8_t)> status) {
  lpt_detach(lpt - 1);
  LptPort& port = LptPorts[lpt - 1];
  port.kind = LptKind::Fake;
  port.fake_status = std::move(status);
  port.notice = "LPT" + std::to_string(lpt) + ": test box";
}

void ports_test_record(unsigned what) {
  RecordWhat = what;
  Accesses.clear();
}

const std::vector<PortAccess>& ports_test_accesses() { return Accesses; }

void ports_test_clear_accesses() { Accesses.clear(); }

std::vector<std::uint8_t> ports_test_data_writes(std::uint16_t data_port) {
  std::vector<std::uint8_t> writes;
  for (const PortAccess& a : Accesses)
    if (a.out && a.port == data_port) writes.push_back(a.value);
  return writes;
}

std::uint8_t ports_test_port61() { return timer_port61(); }

void ports_test_set_port61(std::uint8_t value) { timer_set_port61(value); }

void ports_test_freeze_timer(bool frozen) { timer_freeze(frozen); }

int ports_test_open_trace(const std::string& path) { return trace_open(path, nullptr); }

void ports_test_reset() {
  lpt_detach(0);
  lpt_detach(1);
  trace_close();
  RecordWhat = 0;
  Accesses.clear();
  Accesses.shrink_to_fit();
  clock_use_monotonic();
  timer_reset();
}
