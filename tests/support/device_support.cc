#include "support/device_support.h"

#include <cstdio>
#include <stdexcept>

#include "model/device_image.h"
#include "platform/ports/ports_test_hooks.h"
#include "sim/box.h"
#include "support/port_recorder.h"
#include "support/program_support.h"

namespace {

void setup_common(int lpt) {
  ports_test_reset();
  reset_program_image();
  LptBase = lpt == 2 ? Lpt2Base : Lpt1Base;
  ports_test_use_virtual_clock();
}

int attached_lpt() { return LptBase == Lpt2Base ? 2 : 1; }

}  // namespace

void device_setup(const std::string& options, int lpt) {
  setup_common(lpt);
  EXPECT_EQ(ports_test_attach_sim(lpt, options), 0) << "sim options refused: " << options;
  // Only the LPT registers: a programming run polls the timer millions of
  // times, and the tests look at what reached the box.
  ports_test_record(RecordLpt);
}

void device_setup_none(int lpt) {
  setup_common(lpt);
  ports_test_record(RecordLpt);
}

void device_teardown() {
  // Every device test keeps the chip's rules, whatever else it looks at.
  for (int lpt : {1, 2}) {
    if (SimBox* box = ports_test_sim(lpt)) {
      std::string text;
      for (const std::string& line : box->rule_log()) text += line + "\n";
      EXPECT_EQ(text, "") << "rules broken on LPT" << lpt;
    }
  }
  ports_test_reset();
  reset_program_image();
}

SimBox& device_box() {
  SimBox* box = ports_test_sim(attached_lpt());
  if (!box) throw std::logic_error("no simulated box attached (device_setup failed?)");
  return *box;
}

SimChip& device_chip() { return device_box().chip(); }

const std::vector<std::string>& device_rule_log() { return device_box().rule_log(); }

std::string device_rule_log_text() {
  std::string text;
  for (const std::string& line : device_rule_log()) text += line + "\n";
  return text;
}

std::vector<std::uint8_t> device_lpt_writes() { return ports_test_data_writes(LptBase); }

void device_clear_writes() { ports_test_clear_accesses(); }

std::string hex_bytes(const std::vector<std::uint8_t>& bytes) {
  std::string s;
  char b[4];
  for (std::uint8_t v : bytes) {
    std::snprintf(b, sizeof b, "%02X ", v);
    s += b;
  }
  return s;
}
