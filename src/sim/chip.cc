#include "sim/chip.h"

#include <algorithm>

SimChip::SimChip(const SimOptions& options)
    : device(options.device),
      program(sim_program_words(options.device), SimErased),
      algorithm(options.algorithm),
      overprogram(options.overprogram),
      calibration_(options.calibration & 0xFFF),
      slow_(options.slow),
      stuck_(options.stuck) {
  make_blank();
}

void SimChip::make_blank() {
  std::fill(program.begin(), program.end(), SimErased);
  program.back() = calibration_;
  config = SimErased;
  ids.fill(SimErased);
}

std::uint16_t* SimChip::cell(std::uint16_t at) {
  if (at == SimConfigAddress) return &config;
  if (at < id_base()) return &program[at];
  if (at < id_base() + 4) return &ids[at - id_base()];
  return nullptr;
}

std::uint16_t SimChip::read_word(std::uint16_t at) const {
  if (at == SimConfigAddress) return config;
  if (at < id_base()) {
    // The A and CE parts keep their calibration word (the last) readable.
    bool hidden = code_protected() && at >= SimProtectedFrom &&
                  !(at == id_base() - 1 && sim_calibration_readable(device));
    return hidden ? 0 : program[at];
  }
  if (at < id_base() + 4) return ids[at - id_base()];
  return 0;
}

int SimChip::pulses_needed(std::uint16_t at) const {
  if (std::find(stuck_.begin(), stuck_.end(), at) != stuck_.end()) return 0;
  for (const SimSlowLocation& slow : slow_)
    if (slow.address == at) return slow.pulses;
  return 1;
}
