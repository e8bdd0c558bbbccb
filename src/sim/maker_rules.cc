#include "sim/maker_rules.h"

#include <cstdio>

#include "sim/chip.h"

namespace {

bool watching(const SimChip* chip) { return chip->algorithm == SimAlgorithm::Maker; }

bool at_config(const SimChip* chip) { return chip->address == SimConfigAddress; }

}  // namespace

void sim_maker_load(SimChip* chip) { chip->maker.loaded = true; }

void sim_maker_begin_pulse(SimChip* chip, std::uint64_t t_ns, SimRuleLog* log) {
  if (!watching(chip)) return;
  if (!chip->maker.loaded) {
    char text[100];
    std::snprintf(text, sizeof text, "Begin Programming at 0x%03X without a Load Data before it",
                  chip->address);
    sim_log_rule(log, t_ns, text);
  }
  chip->maker.loaded = false;
}

void sim_maker_end_pulse(SimChip* chip, std::uint64_t length_ns) {
  if (!watching(chip)) return;
  SimMakerWatch& m = chip->maker;
  if (at_config(chip)) {
    m.config_pulse_ns += length_ns;
    ++m.config_pulses;
    return;
  }
  ++m.unread;
}

void sim_maker_read(SimChip* chip, std::uint64_t t_ns, SimRuleLog* log) {
  if (!watching(chip) || at_config(chip)) return;
  SimMakerWatch& m = chip->maker;
  if (m.unread == 0) return;
  bool was_within = m.attempts <= SimMakerAttempts;
  m.attempts += m.unread;
  m.unread = 0;
  if (was_within && m.attempts > SimMakerAttempts) {
    char text[100];
    std::snprintf(text, sizeof text, "programming attempt %d at 0x%03X, more than the maker's %d",
                  m.attempts, chip->address, SimMakerAttempts);
    sim_log_rule(log, t_ns, text);
  }
}

void sim_maker_leave(SimChip* chip, std::uint64_t t_ns, SimRuleLog* log) {
  SimMakerWatch m = chip->maker;
  chip->maker = SimMakerWatch{};
  if (!watching(chip)) return;
  char text[120];
  if (at_config(chip)) {
    if (m.config_pulses > 0 && m.config_pulse_ns < SimMakerConfigNs) {
      std::snprintf(text, sizeof text,
                    "configuration word programmed for %s in %d pulses, less than 10 ms",
                    sim_format_us(m.config_pulse_ns).c_str(), m.config_pulses);
      sim_log_rule(log, t_ns, text);
    }
    return;
  }
  if (m.attempts == 0) return;
  // No over-programming after the last attempt: a word that never read back.
  if (m.unread == 0 && m.attempts >= SimMakerAttempts) return;
  const int wanted = chip->overprogram * m.attempts;
  if (m.unread == wanted) return;
  const char* s = m.attempts == 1 ? "" : "s";
  if (m.unread < wanted)
    std::snprintf(text, sizeof text,
                  "%d over-programming pulse%s at 0x%03X after %d attempt%s, fewer than %d x %d",
                  m.unread, m.unread == 1 ? "" : "s", chip->address, m.attempts, s,
                  chip->overprogram, m.attempts);
  else
    std::snprintf(text, sizeof text,
                  "%d over-programming pulses at 0x%03X after %d attempt%s, more than %d x %d",
                  m.unread, chip->address, m.attempts, s, chip->overprogram, m.attempts);
  sim_log_rule(log, t_ns, text);
}
