#include "programmer/device_ops.h"

#include "model/device_image.h"
#include "programmer/link.h"
#include "programmer/protocol.h"

// A word is tried at most this many times before it is given up.
constexpr int MaxAttempts = 24;

static void increment_address() { send_command(CmdIncrementAddress); }

// Every visit to programming mode starts from the supply off, so the device
// always enters it pointing at its configuration word. timer_init first: the
// bell of the line input and a failed port change leave channel 2 in a state
// in which the delays would not be timed.
static void open_visit() {
  timer_init();
  power_off();
  delay_ticks(1000);
  power_on();
}

int blank_check(DeviceProgress* progress) {
  open_visit();
  increment_address();
  int n = program_word_count();
  for (int a = 0; a <= n - 3; ++a) {
    if (read_data() != ErasedWord) {
      power_off();
      return a;
    }
    if (progress) progress->word_read(a);
    increment_address();
  }
  power_off();
  return -1;
}

void read_device(DeviceProgress* progress) {
  open_visit();
  ConfigWord = read_data() & 0x1F;
  increment_address();
  int n = program_word_count();
  for (int a = 0; a < n; ++a) {
    CodeBuffer[a] = read_data();
    if (progress) progress->word_read(a);
    increment_address();
  }
  for (auto& id : UserCode) {
    id = read_data() & 0xF;
    increment_address();
  }
  power_off();
}

// The pulse loop shared by program words and the configuration word: load,
// pulse, read back, until the word reads as wanted, then twice as many
// pulses again to make the cells hold. A word that never reads back right
// gets no over-programming: more pulses cannot help a cell that did not take
// 24 of them, and its count then shows the pulses it had; Verify reports it.
static int pulse_word(std::uint16_t word, std::uint16_t read_mask, std::uint16_t wanted,
                      bool* matched) {
  int count = 0;
  int attempts = 0;
  bool took = false;
  while (++attempts <= MaxAttempts) {
    load_data(word);
    delay_ticks(100);
    program_pulse();
    ++count;
    delay_ticks(100);
    if ((read_data() & read_mask) == wanted) {
      took = true;
      break;
    }
  }
  if (matched) *matched = took;
  if (!took) return count;
  for (int i = 0; i < 2 * attempts; ++i) {
    program_pulse();
    ++count;
  }
  return count;
}

int program_word(std::uint16_t word, bool* matched) {
  if (matched) *matched = true;
  if (word == ErasedWord) return 0;
  return pulse_word(word, 0xFFFF, word, matched);
}

int program_config_word(std::uint16_t value, bool* matched) {
  return pulse_word(ConfigWord, 0x1F, value, matched);
}

// The last program word holds the chip's factory oscillator calibration (a
// MOVLW). An image read from another chip carries that chip's value there;
// pulsing it over this chip's own value would destroy it, since EPROM bits
// only go from 1 to 0. So the word is programmed only into an erased cell: a
// new windowed part fresh from UV erasure, onto which a saved calibration
// value is meant to go back.
static int program_calibration_word(std::uint16_t word, bool* matched) {
  *matched = true;
  if (word == ErasedWord || read_data() != ErasedWord) return 0;
  return program_word(word, matched);
}

int program_memory(DeviceProgress& progress) {
  open_visit();
  increment_address();
  int n = program_word_count();
  for (int a = 0; a < n; ++a) {
    bool matched = true;
    int count = a == n - 1 ? program_calibration_word(CodeBuffer[a], &matched)
                           : program_word(CodeBuffer[a], &matched);
    progress.word_programmed(a, count, matched);
    increment_address();
    if (progress.stop_now()) {
      power_off();
      return -1;
    }
  }
  for (int k = 0; k < 4; ++k) {
    // A user ID location takes its nibble as a whole word, bits 4-11 zero.
    bool matched = true;
    int count = program_word(UserCode[k], &matched);
    progress.id_programmed(k, count, matched);
    increment_address();
    if (progress.stop_now()) {
      power_off();
      return -1;
    }
  }
  power_off();
  return 0;
}

int program_config(DeviceProgress& progress) {
  // The configuration word goes last, in a visit of its own: entering
  // programming mode again is the only way back to it. The first visit has
  // just switched the box off.
  delay_ticks(1000);
  power_on();
  bool matched = true;
  int count = program_config_word(ConfigWord, &matched);
  progress.config_programmed(count, matched);
  power_off();
  return count;
}

int compare_device(DeviceProgress& progress) {
  int n = program_word_count();
  int limit = n - 1;
  int bad = 0;
  open_visit();
  std::uint16_t c = read_data() & 0x1F;
  // The device's own code protection bit decides what can be compared: a
  // protected part reads 0 from 0x040 on.
  if ((c & ConfigCpOff) == 0) limit = 0x40;
  progress.config_compared(c, ConfigWord);
  increment_address();
  for (int a = 0; a <= n - 2; ++a) {
    std::uint16_t w = read_data();
    DeviceProgress::Word result = a >= limit           ? DeviceProgress::Word::Protected
                                  : w == CodeBuffer[a] ? DeviceProgress::Word::Same
                                                       : DeviceProgress::Word::Different;
    if (result == DeviceProgress::Word::Different) ++bad;
    if (!progress.word_compared(a, result, w, CodeBuffer[a])) {
      // Stopping ends the whole comparison: the device stands on a program
      // word, and reading on would judge program words as user ID locations.
      power_off();
      return bad;
    }
    increment_address();
  }
  increment_address();
  for (int k = 0; k < 4; ++k) {
    std::uint16_t w = read_data() & 0xF;
    if (w != UserCode[k]) ++bad;
    if (!progress.id_compared(k, w, UserCode[k])) break;
    increment_address();
  }
  power_off();
  return bad;
}
