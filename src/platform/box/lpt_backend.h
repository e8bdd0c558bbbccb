#pragma once
#include <cstdint>
#include <memory>
#include <string>

// What is attached to one parallel port: a ppdev node, direct port I/O, the
// simulated box or nothing. The port router hands every access of the data and
// status registers to the port's backend and never asks which kind it is.
class LptBackend {
 public:
  virtual ~LptBackend() = default;  // releases the port; writes nothing
  // What is attached, in words a user can act on, after "LPTn: ":
  // "parallel port /dev/parport0", "/dev/parport0: permission denied (...)".
  virtual std::string notice() const = 0;
  virtual void write_data(std::uint8_t value, std::uint64_t t_ns) = 0;
  virtual std::uint8_t read_status(std::uint64_t t_ns) = 0;
  // The control register, for a box wired to its lines (only such a box has
  // it written): the value as the register takes it, so that the port's own
  // inversions of strobe, autofeed and select-in still lie between it and the
  // pins. A backend without a control register ignores it.
  virtual void write_control(std::uint8_t /*value*/, std::uint64_t /*t_ns*/) {}
  // Whether the port is taken, so that it gets the last 0xFF at exit. A ppdev
  // port that was never used is not: it is never opened, written or claimed.
  virtual bool in_use() const = 0;
  // True only for a port that nothing was asked to be attached to (none):
  // not for one whose backend was refused.
  virtual bool nothing_attached() const { return false; }
  // True for the simulated box: what it answers came from no chip.
  virtual bool simulated() const { return false; }
  // Whether the data register is known to hold 0xFF before the first write:
  // not on a real port, whose lines were set by whoever had it before.
  virtual bool data_known_at_start() const { return true; }
  // From a signal handler, with async-signal-safe calls only: value to the
  // data register of a port in use. True when the port counts as written by
  // it, so that the trace shows the write.
  virtual bool emergency_write(std::uint8_t value) noexcept = 0;
  // The same for the control register.
  virtual bool emergency_write_control(std::uint8_t /*value*/) noexcept { return false; }
  // Writes back now what the backend keeps (a simulated chip's file).
  // Returns what went wrong, or an empty text; a problem is told once.
  virtual std::string save() { return ""; }
  // The part in a simulated box's socket as -d and sim:chip= name it
  // ("12c508"); empty for a real box (no one knows) and an empty socket.
  virtual std::string simulated_chip() const { return ""; }
  // Between two chips of a production line, the box switched off: the
  // simulated box puts the next chip, number (from 2), in its socket; a real
  // box does nothing (the user does it). Returns what went wrong, or an
  // empty text.
  virtual std::string next_chip(int number) {
    (void)number;
    return "";
  }
  // At exit, after the last 0xFF: writes back what the backend keeps. Returns
  // what went wrong, or an empty text.
  virtual std::string close() { return save(); }
};

// Nothing attached: writes are dropped and the status register floats high.
// why is the notice ("nothing attached" when empty).
std::unique_ptr<LptBackend> lpt_none_backend(const std::string& why = "");
