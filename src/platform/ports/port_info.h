#pragma once
#include <string>
#include <vector>

// What the system knows of its parallel ports, for the port test: the ports
// of the kernel (/proc/sys/dev/parport), the hardware under them (sysfs:
// /sys/class/ppdev and the parport bus, /sys/bus/parport/devices),
// PCI parallel cards (class 0x0701xx), the node's group, the drivers loaded,
// a container and kernel lockdown. Every reader takes the root directory it
// reads under ("" or "/" for the running system), so tests hand it a made-up
// tree; none of them writes, opens a port or fails: what cannot be read is
// simply not known.

struct ParportFacts {
  int number = -1;  // parportN
  unsigned base = 0, base_hi = 0;
  int irq = -1, dma = -1;  // -1: none
  std::string modes;       // PCSPP,TRISTATE,COMPAT,EPP,ECP,DMA
  // The device holding the port now ("none" when idle) and every device
  // registered on it, by the name the kernel gives it under devices/: lp
  // (the printer driver), ppdev0 (a program through /dev/parport0), others.
  std::string active;
  std::vector<std::string> devices;
  // What the port sits on, by sysfs name: a PCI address "0000:05:00.0", an
  // ACPI/PnP device "00:05", a port probed at a fixed address
  // "parport_pc.956"; empty when sysfs does not say.
  std::string hardware;
};

struct IoRange {
  unsigned start = 0, end = 0;
  int bar = -1;           // the base address register (0-5) it comes from
  bool parallel = false;  // the port's own registers, as the kernel's drivers take them
};

// A PCI parallel card (class 0x0701), or a multi-I/O card that the kernel's
// parport_serial driver knows (parallel_cards.h), whatever its class.
struct PciParallelCard {
  std::string address;         // 0000:05:00.0
  std::string vendor, device;  // 1c00, 3050
  unsigned cls = 0;            // 0x070101
  unsigned prog_if = 0;        // the low byte of the class
  bool multi_io = false;       // its parallel ports are the BARs parport_serial names
  std::vector<IoRange> io;
  std::string driver;  // parport_pc, parport_serial; empty: none bound
};

struct SystemFacts {
  std::vector<ParportFacts> ports;
  std::vector<PciParallelCard> cards;
  bool parport_pc = false, ppdev = false, lp = false;  // modules loaded
  std::string container;  // docker, podman, lxc, ...; empty when none is seen
  std::string lockdown;   // none, integrity, confidentiality; empty when unknown
  // Real-time throttling (/proc/sys/kernel/sched_rt_runtime_us and
  // sched_rt_period_us): -1 runtime is off; -2 when not known.
  long rt_runtime_us = -2, rt_period_us = -2;
};

// The user the program runs as: what the kernel gave this process.
struct UserIds {
  unsigned uid = 0;
  unsigned gid = 0;
  std::vector<unsigned> groups;
};

struct NodeFacts {
  std::string path;
  bool exists = false;
  unsigned mode = 0;  // permission bits
  unsigned gid = 0;
  std::string group;             // its name, or the number
  bool root = false;             // the user is root, whom no mode stops
  bool can_use = false;          // root, or read and write through owner, group or others
  bool in_group = false;         // this process has the node's group
  bool listed_in_group = false;  // /etc/group lists the user (perhaps since this login)
};

SystemFacts port_info_read_system(const std::string& root);
NodeFacts port_info_read_node(const std::string& root, const std::string& node,
                              const UserIds& user);
UserIds port_info_this_user();

// What a user can act on, one line each, for the port that choice names
// (what PIC8PROG_LPTn says: /dev/parportN, io[:BASE], sim[:...], none).
// node is read only for a /dev/ choice and may be null otherwise.
std::vector<std::string> port_info_lines(const SystemFacts& facts, const std::string& choice,
                                         const NodeFacts* node);
