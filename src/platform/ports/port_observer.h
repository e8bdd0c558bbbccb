#pragma once
#include <cstdint>

// A watch on every port access, for tests (ports_test_observe); in the
// program ActivePortObserver is null and inb/outb only test it.

struct PortAccess {
  std::uint16_t port;
  std::uint8_t value;
  bool out;
  std::uint64_t t_ns;  // clock time of the access
};
constexpr unsigned RecordLpt = 1;    // data and status registers of LPT1, LPT2
constexpr unsigned RecordTimer = 2;  // 0x42, 0x43, 0x61
constexpr unsigned RecordAll = RecordLpt | RecordTimer;
using PortObserver = void (*)(const PortAccess& access, unsigned kind);
// Called with every access and its kind (RecordLpt or RecordTimer).
extern PortObserver ActivePortObserver;
