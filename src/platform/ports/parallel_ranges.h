#pragma once
#include <string>
#include <vector>

// Where the system says a parallel port's registers are, so that direct port
// I/O drives nothing else: a "parport" range of /proc/ioports (the kernel's
// parport_pc took it), an I/O range of a PCI parallel card (class 0x0701), or
// the parallel range of a multi-I/O card that the kernel's parport_serial
// driver knows (its serial ports come first on many cards). Every reader takes
// the root directory it reads under ("" for the running system).

// One line of /proc/ioports: "  03f8-03ff : serial"; depth is the indent
// (a range inside the one above it).
struct IoportsEntry {
  unsigned start = 0, end = 0;
  std::string name;
  int depth = 0;
};
std::vector<IoportsEntry> parallel_read_ioports(const std::string& root);

// Why io:base must not be driven: what owns the range ("03f8-03ff is
// serial"), or that nothing the system lists is there; empty when a parallel
// port is there. Also empty when /proc/ioports shows no addresses (a user who
// is not root sees them as 0), since ioperm refuses such a user anyway.
std::string parallel_io_base_problem(const std::string& root, unsigned base);
