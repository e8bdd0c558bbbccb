#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The simulated programmer box with a PIC12C508 or PIC12C509 in its socket,
// driven only by the bytes written to the parallel port's data register and
// the time at which they are written.

struct SimOptions;  // sim/options.h
class SimChip;      // sim/chip.h

class SimBox {
 public:
  explicit SimBox(const SimOptions& options);
  ~SimBox();
  // The data register was written with value at time t_ns (nanoseconds on
  // the clock in use, never decreasing).
  void write_data(std::uint8_t value, std::uint64_t t_ns);
  // The status register as the box drives it at time t_ns.
  std::uint8_t read_status(std::uint64_t t_ns);
  // Every timing or sequencing rule the host broke, one line each.
  const std::vector<std::string>& rule_log() const;
  // Writes the chip back to its file, if it has one; 0 or -1 with *error.
  int save(std::string* error);
  SimChip& chip();

 private:
  struct State;
  std::unique_ptr<State> state_;
};
