#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "model/devices.h"
#include "programmer/device_progress.h"

// The command line's face of a device operation, on standard error: a bar
// redrawn in place while standard error is a terminal, one plain line per
// phase otherwise (no escape sequences, nothing redrawn, for logs), nothing
// at all when quiet. Questions are answered from the command line (--add);
// refusals and warnings are said as they come, with the port named.
class CliProgress : public DeviceProgress {
 public:
  CliProgress(bool quiet, bool terminal, bool add, const DeviceFacts& device, int lpt)
      : quiet_(quiet), terminal_(terminal), add_(add), device_(device), lpt_(lpt) {}

  // Blanks over an open bar, so that what follows starts on a clean line.
  void end();

  void no_box() override;
  void supply_lost() override;
  void phase(DevicePhase phase, int total) override;
  void warn(DeviceWarning warning, const ChipJudgement& chip) override;
  bool ask(DeviceQuestion question, const ChipJudgement& chip) override;
  void refused(DeviceRefusal why, const ChipJudgement& chip) override;
  void word_programmed(int address, int count, bool matched) override;
  void word_read(int address) override;
  bool word_compared(int address, Word result, std::uint16_t chip, std::uint16_t image) override;

 private:
  void begin_bar(const char* phase, int total);
  void step(int done);
  bool quiet_;
  bool terminal_;
  bool add_;
  const DeviceFacts& device_;
  int lpt_;
  DeviceQuestion asked_ = DeviceQuestion::NotBlank;
  const char* phase_ = "";
  int total_ = 0;
  int shown_percent_ = -1;
  bool bar_open_ = false;
};
