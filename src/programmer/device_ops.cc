#include "programmer/device_ops.h"

#include "programmer/link.h"
#include "programmer/protocol.h"

static void increment_address() { send_command(CmdIncrementAddress); }

// What power_on's end makes of a visit.
static int entered(int power_on_end) {
  switch (power_on_end) {
    case PowerOnOk: return VisitOk;
    case PowerOnVppLate: return VisitVppLate;
    default: return VisitSupplyLost;
  }
}

// Every visit to programming mode starts from the supply off, so the device
// always enters it pointing at its configuration word. timer_init first: on
// a PC the bell of the line input reprograms channel 2, and the delays would
// not be timed.
static int open_visit() {
  timer_init();
  power_off();
  delay_ticks(1000);
  return entered(power_on());
}

// The box feeds its switched supply back on the sense line: once it falls
// during a visit (the box unplugged, its supply gone), nothing read or
// written is the chip's any more, and the visit ends with the box off.
static bool supply_fell() {
  if (read_sense() != 0) return false;
  power_off();
  return true;
}

int read_chip(const DeviceFacts& device, ChipContents* chip, DeviceProgress& progress) {
  if (int end = open_visit(); end != VisitOk) return end;
  chip->config = read_data();
  increment_address();
  for (int a = 0; a < device.words; ++a) {
    chip->words[a] = read_data();
    if (supply_fell()) return VisitSupplyLost;
    progress.word_read(a);
    increment_address();
  }
  for (auto& id : chip->ids) {
    id = read_data();
    increment_address();
  }
  if (supply_fell()) return VisitSupplyLost;
  power_off();
  return VisitOk;
}

// The pulse loop shared by program words and the configuration word: load,
// pulse, read back, until the word reads as wanted or the algorithm's
// attempts are spent, then K times as many pulses again to make the cells
// hold (classic: without a Load Data; maker: each after one, as Microchip
// asks a Load Data before every Begin Programming). A word that never reads
// back right gets no over-programming: more pulses cannot help a cell that
// did not take its attempts, and its count then shows the pulses it had;
// *matched says so, and Program fails the chip.
static std::uint16_t LastReadBack = ErasedWord;

std::uint16_t last_read_back() { return LastReadBack; }

static int pulse_word(std::uint16_t word, std::uint16_t read_mask, const PulseRules& rules,
                      bool* matched) {
  const int most = pulse_attempts(rules);
  int count = 0;
  int attempts = 0;
  bool took = false;
  while (++attempts <= most) {
    // The 838 us after Load Data and the 84 us before the pulse, in one.
    load_data(word, 100);
    program_pulse();
    ++count;
    delay_ticks(100);
    LastReadBack = read_data();
    if ((LastReadBack & read_mask) == (word & read_mask)) {
      took = true;
      break;
    }
  }
  *matched = took;
  if (!took) return count;
  const bool reload = rules.algorithm == PulseAlgorithm::Maker;
  for (int i = 0; i < rules.overprogram * attempts; ++i) {
    if (reload) load_data(word);
    program_pulse();
    ++count;
  }
  return count;
}

// The maker's configuration word: 10 ms of programming in all, as 100
// pulses of 100 us, each after a Load Data, then one read back on its five
// bits.
static int pulse_config_series(std::uint16_t word, bool* matched) {
  int count = 0;
  for (int i = 0; i < MakerConfigPulses; ++i) {
    load_data(word);
    program_pulse();
    ++count;
  }
  delay_ticks(100);
  *matched = (read_data() & 0x1F) == (word & 0x1F);
  return count;
}

int program_word(std::uint16_t word, const PulseRules& rules, bool* matched) {
  *matched = true;
  if (word == ErasedWord) return 0;
  return pulse_word(word, 0xFFFF, rules, matched);
}

int program_config_word(std::uint16_t word, const PulseRules& rules, bool* matched) {
  if (rules.algorithm == PulseAlgorithm::Maker) return pulse_config_series(word, matched);
  return pulse_word(word, 0x1F, rules, matched);
}

// The last program word holds the chip's factory oscillator calibration (a
// MOVLW). An image read from another chip carries that chip's value there;
// pulsing it over this chip's own value would destroy it, since EPROM bits
// only go from 1 to 0. So the word is programmed only into an erased cell: a
// new windowed part fresh from UV erasure, onto which a saved calibration
// value is meant to go back.
static int program_calibration_word(std::uint16_t word, const PulseRules& rules, bool* matched,
                                    bool* kept) {
  *matched = true;
  *kept = false;
  if (word == ErasedWord) return 0;
  if (read_data() != ErasedWord) {
    *kept = true;
    return 0;
  }
  return program_word(word, rules, matched);
}

int program_memory(const DeviceFacts& device, const ImageView& image, const PulseRules& rules,
                   DeviceProgress& progress, bool* kept) {
  *kept = false;
  if (int end = open_visit(); end != VisitOk) return end;
  increment_address();
  const int n = device.words;
  for (int a = 0; a < n; ++a) {
    bool matched = true;
    int count = a == n - 1 ? program_calibration_word(image.words[a], rules, &matched, kept)
                           : program_word(image.words[a], rules, &matched);
    if (supply_fell()) return VisitSupplyLost;
    progress.word_programmed(a, count, matched);
    increment_address();
    if (progress.stop_now()) {
      power_off();
      return VisitStopped;
    }
  }
  for (int k = 0; k < 4; ++k) {
    // A user ID location takes its nibble as a whole word, bits 4-11 zero.
    bool matched = true;
    int count = program_word(image.user_code[k], rules, &matched);
    if (supply_fell()) return VisitSupplyLost;
    progress.id_programmed(k, count, matched);
    increment_address();
    if (progress.stop_now()) {
      power_off();
      return VisitStopped;
    }
  }
  power_off();
  return VisitOk;
}

int program_config(std::uint16_t config, const PulseRules& rules, DeviceProgress& progress) {
  // The configuration word goes last, in a visit of its own: entering
  // programming mode again is the only way back to it.
  delay_ticks(1000);
  if (int end = entered(power_on()); end != VisitOk) return end;
  bool matched = true;
  int count = program_config_word(config, rules, &matched);
  if (supply_fell()) return VisitSupplyLost;
  progress.config_programmed(count, matched);
  power_off();
  return VisitOk;
}

int compare_device(const DeviceFacts& device, const ImageView& image, DeviceProgress& progress) {
  const int n = device.words;
  int limit = n - 1;
  if (int end = open_visit(); end != VisitOk) return end;
  std::uint16_t c = read_data() & 0x1F;
  // The device's own code protection bit decides what can be compared: a
  // protected part reads 0 from 0x040 on.
  if ((c & ConfigCpOff) == 0) limit = 0x40;
  progress.config_compared(c, image.config);
  increment_address();
  for (int a = 0; a <= n - 2; ++a) {
    std::uint16_t w = read_data();
    if (supply_fell()) return VisitSupplyLost;
    DeviceProgress::Word result = a >= limit            ? DeviceProgress::Word::Protected
                                  : w == image.words[a] ? DeviceProgress::Word::Same
                                                        : DeviceProgress::Word::Different;
    if (!progress.word_compared(a, result, w, image.words[a])) {
      // Stopping ends the whole comparison: the device stands on a program
      // word, and reading on would judge program words as user ID locations.
      power_off();
      return VisitOk;
    }
    increment_address();
  }
  increment_address();
  for (int k = 0; k < 4; ++k) {
    std::uint16_t w = read_data() & 0xF;
    if (!progress.id_compared(k, w, image.user_code[k])) break;
    increment_address();
  }
  if (supply_fell()) return VisitSupplyLost;
  power_off();
  return VisitOk;
}
