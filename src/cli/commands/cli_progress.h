#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "cli/options/cli_options.h"
#include "model/devices.h"
#include "programmer/device_progress.h"

// The command line's face of a device operation, on standard error: a bar
// redrawn in place (fitted to the terminal's width), or one plain line per
// phase (no escape sequences, nothing redrawn, for logs), or no progress at
// all. Questions are answered from the command line (--add); refusals and
// warnings are said as they come, with the port named, and are events of
// --json too.
class CliProgress : public DeviceProgress {
 public:
  // shown: progress at all; bar: a bar rather than lines.
  CliProgress(bool shown, bool bar, bool add, const DeviceFacts& device, int lpt)
      : quiet_(!shown), terminal_(bar), add_(add), device_(device), lpt_(lpt) {}
  // As the options ask: -q and --progress, a bar on a terminal by default.
  explicit CliProgress(const Options& o);

  // Program: the words of the image to be programmed, the one count said.
  void set_words_to_program(int words) { words_to_program_ = words; }
  // The program words that took pulses so far: those of the image, and the
  // file's calibration word when it went into an erased cell.
  int words_programmed() const { return words_programmed_; }

  // Blanks over an open bar, so that what follows starts on a clean line.
  void end();
  // A warning of the command's own ("pic8prog: warning: ..."), also a --json
  // event.
  void warning(const std::string& text) { say("warning", text); }

  // Why no box was reached, in a few words: nothing attached, a port that
  // could not be taken, or no box answering on a port that was.
  std::string no_box_reason() const;

  void no_box() override;
  void no_supply() override;
  void supply_lost() override;
  void vpp_late(std::uint64_t vdd_to_vpp_ns) override;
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
  void say(const char* kind, const std::string& text);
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
  int bar_width_ = 0;
  bool show_place_ = false;
  int words_to_program_ = 0;
  int words_programmed_ = 0;
};
