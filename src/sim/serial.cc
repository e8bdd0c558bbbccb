// The serial programming interface of the chip in programming mode: six-bit
// commands and sixteen-period data frames, least significant bit first, taken
// on the falling clock edge.
#include <cstdio>

#include "sim/chip.h"
#include "sim/maker_rules.h"

namespace {

void start_frame(SimChip* chip, SimFrame frame) {
  chip->frame = frame;
  chip->frame_bit = 0;
  chip->shift = 0;
}

void increment_address(SimChip* chip, std::uint64_t t_ns, SimRuleLog* log) {
  sim_maker_leave(chip, t_ns, log);
  // The configuration word sits outside the counter's range: incrementing
  // from it starts program memory, and the top of the range wraps to 0.
  if (chip->address == SimConfigAddress || chip->address >= chip->address_top())
    chip->address = 0;
  else
    chip->address++;
  chip->good_pulses = 0;
}

void end_pulse(SimChip* chip, std::uint64_t t_ns, SimRuleLog* log) {
  chip->pulse_on = false;
  std::uint64_t length = t_ns - chip->pulse_start_ns;
  if (length > chip->longest_pulse_ns) chip->longest_pulse_ns = length;
  sim_maker_end_pulse(chip, length);
  if (length < SimMinPulseNs) {
    char text[120];
    std::snprintf(text, sizeof text, "programming pulse of %s at 0x%03X, shorter than 100 us",
                  sim_format_us(length).c_str(), chip->address);
    sim_log_rule(log, t_ns, text);
    return;
  }
  chip->good_pulses++;
  int needed = chip->pulses_needed(chip->address);
  if (needed == 0 || chip->good_pulses < needed) return;
  std::uint16_t* cell = chip->cell(chip->address);
  if (cell == nullptr) return;
  bool hidden = chip->code_protected() && chip->address >= SimProtectedFrom &&
                chip->address < chip->id_base();
  if (hidden) return;
  // EPROM: a pulse can only clear bits.
  std::uint16_t word = *cell & chip->data_latch;
  if (word != *cell) {
    *cell = word;
    chip->changed = true;
  }
}

void run_command(SimChip* chip, int code, std::uint64_t t_ns, SimRuleLog* log) {
  chip->command_gap_open = true;
  chip->command_end_ns = t_ns;
  switch (code) {
    case SimCmdLoadData: start_frame(chip, SimFrame::LoadData); return;
    case SimCmdReadData:
      sim_maker_read(chip, t_ns, log);
      start_frame(chip, SimFrame::ReadData);
      return;
    case SimCmdIncrementAddress: increment_address(chip, t_ns, log); break;
    case SimCmdBeginProgramming:
      sim_maker_begin_pulse(chip, t_ns, log);
      if (!chip->pulse_on) {
        chip->pulse_on = true;
        chip->pulse_start_ns = t_ns;
      }
      break;
    case SimCmdEndProgramming:
      if (chip->pulse_on) end_pulse(chip, t_ns, log);
      break;
    default: break;  // not a command of this family: ignored, as by the part
  }
  start_frame(chip, SimFrame::Command);
}

// Entering or leaving programming mode: no pulse, the data pin not driven,
// and the interface waiting for the first bit of a command.
void idle_interface(SimChip* chip) {
  chip->pulse_on = false;
  chip->drive = -1;
  chip->command_gap_open = false;
  start_frame(chip, SimFrame::Command);
}

}  // namespace

void sim_chip_enter_programming(SimChip* chip) {
  chip->programming = true;
  chip->address = SimConfigAddress;
  chip->good_pulses = 0;
  chip->maker = SimMakerWatch{};
  idle_interface(chip);
}

void sim_chip_leave_programming(SimChip* chip, std::uint64_t t_ns, SimRuleLog* log) {
  if (!chip->programming) return;
  if (chip->pulse_on) sim_log_rule(log, t_ns, "programming mode left during a programming pulse");
  sim_maker_leave(chip, t_ns, log);
  chip->programming = false;
  idle_interface(chip);
}

void sim_chip_clock_rise(SimChip* chip, std::uint64_t t_ns, SimRuleLog* log) {
  if (!chip->programming) return;
  if (chip->frame_bit == 0 && chip->command_gap_open) {
    chip->command_gap_open = false;
    std::uint64_t gap = t_ns - chip->command_end_ns;
    if (gap < SimCommandGapNs)
      sim_log_rule(log, t_ns,
                   "next frame " + sim_format_us(gap) + " after a command, less than 1 us");
  }
  if (chip->frame != SimFrame::ReadData) return;
  // Frame bit 0 is the start bit and bit 15 the stop bit: the pin is left to
  // the pull-up for both. Bits 1-12 carry the word, 13 and 14 are 0.
  int bit = chip->frame_bit;
  if (bit == 0 || bit == 15)
    chip->drive = -1;
  else if (bit <= 12)
    chip->drive = (chip->read_word(chip->address) >> (bit - 1)) & 1;
  else
    chip->drive = 0;
}

void sim_chip_clock_fall(SimChip* chip, int data_level, std::uint64_t t_ns, SimRuleLog* log) {
  if (!chip->programming) return;
  if (data_level) chip->shift |= 1u << chip->frame_bit;
  chip->frame_bit++;
  switch (chip->frame) {
    case SimFrame::Command:
      if (chip->frame_bit == 6) run_command(chip, static_cast<int>(chip->shift & 0x3F), t_ns, log);
      return;
    case SimFrame::LoadData:
      if (chip->frame_bit == 16) {
        chip->data_latch = static_cast<std::uint16_t>((chip->shift >> 1) & 0xFFF);
        sim_maker_load(chip);
        start_frame(chip, SimFrame::Command);
      }
      return;
    case SimFrame::ReadData:
      if (chip->frame_bit == 16) {
        chip->drive = -1;
        start_frame(chip, SimFrame::Command);
      }
      return;
  }
}
