#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/box/lpt_backend.h"

// A parallel port by direct port I/O (ioperm(2)): x86 only, root only, and
// refused by a kernel in lockdown. The program keeps its own port numbers
// (0x378, 0x278); only this backend knows the real base of the card, which on
// PCI/PCIe cards is elsewhere (io:0xd010).

// The system calls the backend makes; tests put a double here.
struct DirectIoCalls {
  int (*ioperm)(unsigned long from, unsigned long count, int turn_on);
  void (*write_port)(std::uint16_t port, std::uint8_t value);
  std::uint8_t (*read_port)(std::uint16_t port);
  bool (*is_root)();
  // The text of /sys/kernel/security/lockdown ("none [integrity]
  // confidentiality"), or empty when it cannot be read.
  std::string (*lockdown)();
  // The directory /proc and /sys are read under ("" for the running system):
  // a test's made-up tree.
  std::string (*system_root)();
};
extern const DirectIoCalls RealDirectIoCalls;
extern const DirectIoCalls* ActiveDirectIoCalls;

// Reads the base of "io:BASE" (hex, 0x optional); 0, or -1 with the reason
// in *why. Ports below 0x100 belong to the mainboard's own devices (timer,
// keyboard controller, CMOS) and are refused.
int direct_io_parse_base(const std::string& text, std::uint16_t* base, std::string* why);

// Asks for the three registers at base, once the system says that a parallel
// port is there (parallel_ranges.h): a base that is a serial port, a disk
// controller or the chipset's reset register is refused before any access.
// The backend, or a backend with nothing attached whose notice says why and
// what to do instead.
std::unique_ptr<LptBackend> direct_io_backend(std::uint16_t base);
