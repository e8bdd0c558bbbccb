#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct PpdevCalls;

// A double of the kernel's ppdev driver behind the system calls the ppdev
// backend makes (access, open, ioctl, fcntl, close). It keeps the kernel's rules:
// PPEXCL counts only before the first PPCLAIM registers the device (after it,
// EINVAL unless the registration was exclusive); PPWDATA, PPRSTATUS and
// PPRELEASE need the port claimed (EINVAL otherwise); and the program's own
// rule that a claimed port is released before its node is closed. The
// control register follows parport_pc: a claim restores the device's own
// state, 0x0C for a newly registered one (strobe, autofeed and init pins
// high, select-in low); PPWCONTROL changes only the four line bits (0-3), and
// bit 5 set in it turns the data lines round to input, which the program must
// never ask for; PPRCONTROL reads the four line bits back. Every broken rule
// is logged; tests expect the log empty.
//
//   PpdevNode& node = ppdev_double_add("/dev/parport0");
//   node.lp_holds_port = true;          // PPCLAIM after PPEXCL: ENXIO
//   ppdev_double_install();             // the ppdev backend uses the double
//   ...
//   EXPECT_EQ(node.events, (Events{"open", "PPEXCL", "PPCLAIM", "close"}));
struct PpdevNode {
  std::string path;
  bool ppdev = true;           // false: another driver's node, every ioctl ENOTTY
  int open_errno = 0;          // EACCES: no permission
  bool lp_holds_port = false;  // the exclusive registration fails with ENXIO
  // No port behind the node (the kernel has no parportN): the first PPCLAIM
  // fails with ENXIO, as ppdev's registration finds no port.
  bool no_port = false;
  int claim_errno = 0;  // EBUSY
  // Another process holds a POSIX lock on the node: F_SETLK fails with EAGAIN
  // and F_GETLK names this process.
  int locked_by_pid = 0;
  bool locked = false;  // the program holds its lock (until it closes the node)
  // The box on the port: status register from the last data byte. The
  // default box's sense line (bit 5) follows VDD (data bit 3 low).
  std::function<std::uint8_t(std::uint8_t)> status;
  // What the program did to this node, in order: "open", "PPEXCL",
  // "PPCLAIM", "PPWDATA F3", "PPWCONTROL 01", "PPRSTATUS", "PPRELEASE", "close" (a call that
  // failed is logged with its error: "PPCLAIM ENXIO").
  std::vector<std::string> events;
  std::uint8_t last_data = 0xFF;
  // The control register as the port holds it: the claim's state, then
  // what PPWCONTROL made of it.
  std::uint8_t last_control = 0x0C;
  // The control register right after each successful PPCLAIM.
  std::vector<std::uint8_t> control_at_claim;
};

// A node at path, kept until ppdev_double_clear, which forgets every node,
// open file and broken rule.
PpdevNode& ppdev_double_add(const std::string& path);
void ppdev_double_clear();
// The backend's calls go to the double (ports_test_reset puts the real ones
// back).
void ppdev_double_install();
// Rules the program broke, one line each.
const std::vector<std::string>& ppdev_double_broken_rules();
// Nodes open now.
int ppdev_double_open_files();
// The kernel's parport tree of the nodes as they are now, under a directory
// of the double's own: /proc/sys/dev/parport/parportN for each /dev/parportN
// with a port behind it (base-addr, irq, dma, modes, devices/active), with
// devices/lp/timeslice while lp holds it and devices/ppdevN/timeslice while
// the program has it registered. The backend reads it through its calls.
std::string ppdev_double_system_root();
