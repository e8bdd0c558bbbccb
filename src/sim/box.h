#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/disk.h"

// The simulated programmer box with a PIC12C508 or PIC12C509 in its socket,
// driven only by the bytes written to the parallel port's data register and
// the time at which they are written.
//
// Data register (written by the host):
//   bit 0  0: the box drives the device's data pin from bit 4; 1: released
//   bit 1  the device's clock pin is its inverse (rise = falling clock edge)
//   bit 2  0: VPP on          bit 3  0: VDD on
//   bit 4  the data pin level, inverted, while bit 0 is 0
// Status register (read by the host):
//   bit 5  sense: 1 while VDD is on
//   bit 7  the level of the device's data pin (pull-up: 1 when nobody drives)
//   bits 0-4 and 6 are not connected and read 1.
//
// With sense-drop=N the box's own supply goes after the Nth access (a write
// of the data register or a read of the status register, counted from the
// start): from the next access on, sense and the data pin read 0 whatever
// the host writes (the pull-up is gone with the supply), and the chip is
// unpowered for good, as a box unplugged from its power. The chip keeps what
// it held; a pulse under way when the supply went programs nothing. The rule
// log takes no more lines: nothing the host does reaches the chip.

struct SimOptions;  // sim/options.h
class SimChip;      // sim/chip.h

class SimBox {
 public:
  // disk keeps the chip file and the rule log that the options name; a box
  // with neither needs none.
  explicit SimBox(const SimOptions& options, std::unique_ptr<SimDisk> disk = nullptr);
  ~SimBox();
  SimBox(const SimBox&) = delete;
  SimBox& operator=(const SimBox&) = delete;
  // The data register was written with value at time t_ns (nanoseconds on
  // the clock in use, never decreasing).
  void write_data(std::uint8_t value, std::uint64_t t_ns);
  // The status register as the box drives it at time t_ns.
  std::uint8_t read_status(std::uint64_t t_ns);
  // The writes to the data register and reads of the status register so far.
  std::uint64_t accesses() const;
  // Every timing or sequencing rule the host broke, one line each.
  const std::vector<std::string>& rule_log() const;
  // Brings the chip's file (if it has one) and the rule log up to date: the
  // file holds what the chip holds, flushed to the disk; 0, or -1 with
  // *error when the chip is not in its file.
  int save(std::string* error);
  SimChip& chip();
  // Another chip in the socket, the box switched off: the one there is saved
  // (as save does), and a blank chip of the options' device takes its place,
  // kept in file when file is not empty (read from it when it exists). The
  // rule log goes on. 0, or -1 with *error (the chip before was not saved,
  // or the new file cannot be used: the box then keeps no file).
  int next_chip(const std::string& file, std::string* error);

  // Why the chip file named by the options could not be read or created
  // (malformed, for the other device, unreadable, in use by another
  // process, on a read-only disk, ...) or the rule log could not be started;
  // empty when all is well. A box with an open error holds a blank chip and
  // never writes the file, so a file it could not understand is left as it is.
  const std::string& open_error() const;
  // Why the chip is not in its file as it holds it (a write that failed);
  // empty when it is. The next power-down tries again.
  const std::string& write_error() const;
  // Why the rule log stopped; empty while it is written.
  const std::string& log_error() const;

 private:
  struct State;
  void count_access(std::uint64_t t_ns);
  void end_visit();
  std::uint8_t status_now() const;
  std::unique_ptr<State> state_;
};

// Makes a box, or returns null with the open error in *error.
std::unique_ptr<SimBox> sim_box_open(const SimOptions& options, std::unique_ptr<SimDisk> disk,
                                     std::string* error);
