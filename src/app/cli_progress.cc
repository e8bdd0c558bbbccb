#include "app/cli_progress.h"

#include <cstdio>

#include "platform/output/output.h"

namespace {

constexpr int BarWidth = 32;

std::string hex3(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%03X", static_cast<unsigned>(value));
  return text;
}

}  // namespace

void CliProgress::begin(const char* phase, int total) {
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

void CliProgress::word_programmed(int address, int count, bool matched) {
  if (!matched) unprogrammed.push_back(address);
  last_count = count;
  step(address + 1);
}

void CliProgress::word_read(int address) { step(address + 1); }

void CliProgress::config_compared(std::uint16_t chip, std::uint16_t image) {
  if (chip != image) differences.push_back({"config", chip, image});
}

bool CliProgress::word_compared(int address, Word result, std::uint16_t chip, std::uint16_t image) {
  if (result == Word::Protected) protected_words = true;
  if (result == Word::Different) differences.push_back({hex3(address), chip, image});
  step(address + 1);
  return true;
}

bool CliProgress::id_compared(int index, std::uint16_t chip, std::uint16_t image) {
  if (chip != image) differences.push_back({"ID " + std::to_string(index), chip, image});
  return true;
}
