#include "programmer/pulse_rules.h"

PulseRules ScreenPulseRules;

PulseRules default_pulse_rules(PulseAlgorithm algorithm) {
  PulseRules rules;
  rules.algorithm = algorithm;
  rules.overprogram = algorithm == PulseAlgorithm::Maker ? MakerOverprogram : ClassicOverprogram;
  return rules;
}

const char* pulse_algorithm_name(PulseAlgorithm algorithm) {
  return algorithm == PulseAlgorithm::Maker ? "maker" : "classic";
}

int pulse_attempts(const PulseRules& rules) {
  return rules.algorithm == PulseAlgorithm::Maker ? MakerAttempts : ClassicAttempts;
}
