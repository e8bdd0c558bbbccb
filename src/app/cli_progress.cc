#include "app/cli_progress.h"

#include <cstdio>

#include "app/cli_report.h"
#include "platform/output/output.h"

namespace {

constexpr int BarWidth = 32;

}  // namespace

void CliProgress::begin_bar(const char* phase, int total) {
  end();
  phase_ = phase;
  total_ = total;
  shown_percent_ = -1;
  if (quiet_) return;
  if (terminal_) {
    step(0);
  } else {
    output_printf(2, "%s %d words\n", phase, total);
  }
}

void CliProgress::end() {
  if (!bar_open_) return;
  // Blanks over the bar, so that the summary starts on a clean line.
  output_printf(2, "\r%*s\r", BarWidth + 40, "");
  bar_open_ = false;
}

void CliProgress::step(int done) {
  if (quiet_ || !terminal_ || total_ <= 0) return;
  int percent = done * 100 / total_;
  if (percent == shown_percent_) return;
  shown_percent_ = percent;
  int filled = done * BarWidth / total_;
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar.append(static_cast<std::size_t>(BarWidth - filled), '.');
  output_printf(2, "\r%-11s [%s] %3d%%  %d/%d words", phase_, bar.c_str(), percent, done, total_);
  bar_open_ = true;
}

void CliProgress::no_box() {
  end();
  output_printf(2, "pic8prog: no programmer box answers on LPT%d (%s)\n", lpt_,
                cli_port_notice(lpt_).c_str());
}

void CliProgress::supply_lost() {
  end();
  output_printf(2, "pic8prog: the programmer box on LPT%d lost its supply\n", lpt_);
}

void CliProgress::phase(DevicePhase phase, int total) {
  switch (phase) {
    case DevicePhase::Checking: begin_bar("checking", total); break;
    case DevicePhase::Reading: begin_bar("reading", total); break;
    case DevicePhase::Judging: begin_bar("checking", total); break;
    case DevicePhase::Programming: begin_bar("programming", total); break;
    case DevicePhase::ProtectionCheck: begin_bar("checking", total); break;
    case DevicePhase::Config: end(); break;
    case DevicePhase::Verifying: begin_bar("verifying", total); break;
  }
}

void CliProgress::warn(DeviceWarning warning, const ChipJudgement& chip) {
  end();
  const unsigned cal = static_cast<unsigned>(chip.calibration_address);
  switch (warning) {
    case DeviceWarning::EmptySocket:
      output_printf(2,
                    "pic8prog: warning: nothing reads from the chip, not even the calibration word "
                    "at 0x%03X: an empty socket on LPT%d, a bad contact, an erased windowed "
                    "part%s\n",
                    cal, lpt_, device_.words < 1024 ? ", or a PIC12C509 (-d 12c509)" : "");
      break;
    case DeviceWarning::Looks12C508:
      output_printf(2,
                    "pic8prog: warning: the chip looks like a PIC12C508 (a calibration MOVLW at "
                    "0x1FF, none at 0x3FF)\n");
      break;
    case DeviceWarning::Looks12C509OrEmpty:
      output_printf(2,
                    "pic8prog: warning: 0x1FF reads erased: a PIC12C509 in the socket (-d 12c509) "
                    "or an empty socket?\n");
      break;
    case DeviceWarning::Mistuned:
      output_printf(2,
                    "pic8prog: warning: the calibration word at 0x%03X reads 0x%03X, not a MOVLW: "
                    "the oscillator will run mistuned\n",
                    cal, chip.calibration);
      break;
    case DeviceWarning::CodeProtected:
      output_printf(2,
                    "pic8prog: warning: the chip is code protected: its words from 0x040 on read "
                    "as 0x000, not as what it holds\n");
      break;
  }
}

bool CliProgress::ask(DeviceQuestion question, const ChipJudgement&) {
  asked_ = question;
  // Code protection is what the command line asked for: it does not ask.
  return question == DeviceQuestion::BurnProtection || add_;
}

void CliProgress::refused(DeviceRefusal why, const ChipJudgement& chip) {
  end();
  switch (why) {
    case DeviceRefusal::CodeProtected:
      output_printf(2, "pic8prog: Chip is code protected: it can't be programmed again\n");
      break;
    case DeviceRefusal::WrongDevice:
      output_printf(2, "pic8prog: not programmed: use -d 12c508 for a PIC12C508\n");
      break;
    case DeviceRefusal::Impossible:
      output_printf(2,
                    "pic8prog: the chip can't take this file: %zu location%s need%s a 0 made 1; "
                    "nothing was programmed\n",
                    chip.impossible.size(), chip.impossible.size() == 1 ? "" : "s",
                    chip.impossible.size() == 1 ? "s" : "");
      print_locations(chip.impossible);
      break;
    case DeviceRefusal::NotWanted:
      if (asked_ == DeviceQuestion::EmptySocket) {
        output_printf(2,
                      "pic8prog: not programmed: the chip reads erased throughout (--add "
                      "programs it anyway)\n");
      } else {
        output_printf(2,
                      "pic8prog: the chip is not blank: %d location%s to add; not programmed "
                      "(--add programs it anyway)\n",
                      chip.to_add, chip.to_add == 1 ? "" : "s");
      }
      break;
  }
}

void CliProgress::word_programmed(int address, int, bool) { step(address + 1); }

void CliProgress::word_read(int address) { step(address + 1); }

bool CliProgress::word_compared(int address, Word, std::uint16_t, std::uint16_t) {
  step(address + 1);
  return true;
}
