#include "programmer/device_ops.h"

#include "ui/attributes.h"
#include "ui/status.h"
#include "model/device_image.h"
#include "programmer/link.h"
#include "programmer/protocol.h"
#include "platform/ports/realtime.h"
#include "ui/memory_view.h"
#include "ui/message_box.h"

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

int blank_check() {
  open_visit();
  increment_address();
  int n = program_word_count();
  for (int a = 0; a <= n - 3; ++a) {
    if (read_data() != ErasedWord) {
      power_off();
      return a;
    }
    increment_address();
  }
  power_off();
  return -1;
}

void read_device() {
  open_visit();
  ConfigWord = read_data() & 0x1F;
  increment_address();
  int n = program_word_count();
  for (int a = 0; a < n; ++a) {
    CodeBuffer[a] = read_data();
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
static int pulse_word(std::uint16_t word, std::uint16_t read_mask, std::uint16_t wanted) {
  int count = 0;
  int attempts = 0;
  bool matched = false;
  while (++attempts <= MaxAttempts) {
    load_data(word);
    delay_ticks(100);
    program_pulse();
    ++count;
    delay_ticks(100);
    if ((read_data() & read_mask) == wanted) {
      matched = true;
      break;
    }
  }
  if (!matched) return count;
  for (int i = 0; i < 2 * attempts; ++i) {
    program_pulse();
    ++count;
  }
  return count;
}

int program_word(std::uint16_t word) {
  if (word == ErasedWord) return 0;
  return pulse_word(word, 0xFFFF, word);
}

int program_config_word(std::uint16_t value) { return pulse_word(ConfigWord, 0x1F, value); }

// Esc between locations ends programming; any other key is dropped.
static bool aborted_by_user() {
  if (!wn_keyready()) return false;
  if (wn_key() != KeyEsc) return false;
  power_off();
  error_box(10, 40, "Programming aborted");
  return true;
}

int program_memory(WindowHandle window) {
  open_visit();
  increment_address();
  int n = program_word_count();
  for (int a = 0; a < n; ++a) {
    int count = program_word(CodeBuffer[a]);
    wn_locate(window, 1, 0);
    wn_printf(window, "Address      %3x  %2d cycles", a, count);
    increment_address();
    if (aborted_by_user()) return -1;
  }
  for (int k = 0; k < 4; ++k) {
    // A user ID location takes its nibble as a whole word, bits 4-11 zero.
    int count = program_word(UserCode[k]);
    wn_locate(window, 2, 0);
    wn_printf(window, "User Code    %3x  %2d cycles", k, count);
    increment_address();
    if (aborted_by_user()) return -1;
  }
  power_off();
  return 0;
}

// Shows "BAD" and waits; true when the user pressed Esc.
static bool report_bad(WindowHandle window, int* bad) {
  wn_printf(window, "BAD");
  ++*bad;
  wn_printf(window, "\nHit any key");
  return (wait_key() & 0xFF) == 0x1B;
}

int compare_device(WindowHandle window) {
  int n = program_word_count();
  int limit = n - 1;
  int bad = 0;
  open_visit();
  wn_locate(window, 0, 0);
  wn_printf(window, "Config word      ");
  std::uint16_t c = read_data() & 0x1F;
  // The device's own code protection bit decides what can be compared: a
  // protected part reads 0 from 0x040 on.
  if ((c & ConfigCpOff) == 0) limit = 0x40;
  wn_printf(window, "%s", c == ConfigWord ? " OK" : "BAD");
  increment_address();
  for (int a = 0; a <= n - 2; ++a) {
    wn_locate(window, 1, 0);
    wn_printf(window, "Address      %3x ", a);
    std::uint16_t w = read_data();
    if (a >= limit) {
      wn_printf(window, " PROT");
    } else if (w == CodeBuffer[a]) {
      wn_printf(window, " OK");
    } else if (report_bad(window, &bad)) {
      // Esc ends the whole comparison: the device stands on a program word,
      // and reading on would judge program words as user ID locations.
      power_off();
      return bad;
    }
    increment_address();
  }
  increment_address();
  for (int k = 0; k < 4; ++k) {
    wn_locate(window, 2, 0);
    wn_printf(window, "User Code    %3x ", k);
    std::uint16_t w = read_data() & 0xF;
    if (w == UserCode[k]) {
      wn_printf(window, " OK");
    } else if (report_bad(window, &bad)) {
      break;
    }
    increment_address();
  }
  power_off();
  return bad;
}

void verify_device() {
  if (MemoryView == NoWindow) {
    error_box(5, 30, "No data in buffer");
    return;
  }
  WindowHandle w = wn_make(WindowFramed, 10, 38, 22, 7, DialogAttr, DialogBorderAttr);
  wn_title(w, "VERIFYING");
  int bad = compare_device(w);
  if (bad != 0) wn_printf(w, "\n%d bad locations", bad);
  wn_printf(w, "\nDone, Hit any key");
  wait_key();
  wn_close(w);
}

static void program_device() {
  if (MemoryView == NoWindow) {
    error_box(5, 30, "No data in buffer");
    return;
  }
  WindowHandle w = wn_make(WindowFramed, 5, 30, 27, 4, DialogAttr, DialogBorderAttr);
  wn_title(w, "PROGRAMMING");
  if (program_memory(w) == 0) {
    // The configuration word goes last, in a visit of its own: entering
    // programming mode again is the only way back to it.
    delay_ticks(1000);
    power_on();
    int count = program_config_word(ConfigWord);
    wn_locate(w, 0, 0);
    wn_printf(w, "Config word       %2d cycles", count);
    power_off();
    wn_printf(w, "\nVerifying");
    verify_device();
  }
  wn_close(w);
}

void run_program_item(int item) {
  realtime_begin();
  switch (item) {
    case 1:
      if (blank_check() == -1) {
        notice_box(5, 35, "Device is blank");
      } else {
        error_box(5, 35, "Device not blank");
      }
      break;
    case 2:
      read_device();
      show_memory_view(DeviceType == Pic12C509 ? "READ 12c509" : "READ 12c508", 0);
      show_status();
      break;
    case 3:
      program_device();
      break;
    case 4:
      verify_device();
      break;
  }
  realtime_end();
}
