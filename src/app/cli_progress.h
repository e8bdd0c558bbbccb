#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "programmer/device_progress.h"

// The command line's view of a device operation, on standard error: a bar
// redrawn in place while standard error is a terminal, one plain line per
// phase otherwise (no escape sequences, nothing redrawn, for logs), nothing
// at all when quiet. Verify differences are collected, not printed.
class CliProgress : public DeviceProgress {
 public:
  CliProgress(bool quiet, bool terminal) : quiet_(quiet), terminal_(terminal) {}

  // A phase of total steps starts ("programming", 512) or ends.
  void begin(const char* phase, int total);
  void end();

  void word_programmed(int address, int count, bool matched) override;
  void word_read(int address) override;
  void config_compared(std::uint16_t chip, std::uint16_t image) override;
  bool word_compared(int address, Word result, std::uint16_t chip, std::uint16_t image) override;
  bool id_compared(int index, std::uint16_t chip, std::uint16_t image) override;

  struct Difference {
    std::string where;  // "0x03A", "config", "ID 2"
    std::uint16_t chip;
    std::uint16_t image;
  };
  std::vector<Difference> differences;
  // Program words that still read back wrong after their last pulse.
  std::vector<int> unprogrammed;
  // The pulses of the latest program word, as its line on the screen shows
  // them: after Program, those of the last word (the calibration word).
  int last_count = 0;
  bool protected_words = false;

 private:
  void step(int done);
  bool quiet_;
  bool terminal_;
  const char* phase_ = "";
  int total_ = 0;
  int shown_percent_ = -1;
  bool bar_open_ = false;
};
