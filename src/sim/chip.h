#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "sim/maker_watch.h"
#include "sim/options.h"
#include "sim/rule_log.h"

// A PIC12C508 or PIC12C509 (or a part of their family with the same
// memory: 12C508A, 12C509A, 12CE518, 12CE519): its EPROM cells and its serial programming
// interface, as Microchip documents them for programming the PIC12C5XX.
//
// Addresses in programming mode: the configuration word is 0xFFF and is
// reached only on entry; Increment Address walks program memory 0x000 ..
// last word, the four user IDs (0x200-0x203 or 0x400-0x403), then reserved
// locations up to the top of the address counter (0x3FF or 0x7FF), where it
// wraps to 0x000. Reserved locations read 0x000 and take no programming, so
// a host that walks too far reads something other than an erased word.
//
// The counter is as wide as the part's own space (10 bits on the 12C508,
// 11 on the 12C509), as Microchip's memory maps for programming the parts
// place the configuration memory above program memory. So a 12C508 walked as
// a 12C509 shows its user IDs at 0x200-0x203, reserved zeros up to 0x3FF,
// then its own program memory again from 0x400: the host's user IDs land on
// the 508's words 0-3, and the 509's last word 0x3FF, where the host looks
// for the calibration word, reads 0.

constexpr std::uint16_t SimConfigAddress = 0xFFF;
constexpr std::uint16_t SimErased = 0xFFF;
constexpr std::uint16_t SimConfigCodeProtect = 0x008;  // 0: code protected
constexpr std::uint16_t SimProtectedFrom = 0x040;      // first hidden word
constexpr std::uint64_t SimMinPulseNs = 100000;        // shorter pulses do nothing
constexpr std::uint64_t SimCommandGapNs = 1000;        // command end to next frame
constexpr std::uint64_t SimVppHoldNs = 5000;           // clock and data low after VPP rose
// VDD off at least 100 ticks of the PC's timer (1.193182 MHz) after VPP:
// 83.81 us, rounded down to the nanosecond.
constexpr std::uint64_t SimVppToVddNs = 83809;

// Commands of programming mode (six bits, least significant first).
constexpr int SimCmdLoadData = 2;
constexpr int SimCmdReadData = 4;
constexpr int SimCmdIncrementAddress = 6;
constexpr int SimCmdBeginProgramming = 8;
constexpr int SimCmdEndProgramming = 14;

enum class SimFrame { Command, LoadData, ReadData };

class SimChip {
 public:
  explicit SimChip(const SimOptions& options);

  SimDevice device;
  std::vector<std::uint16_t> program;  // program_words() cells
  std::uint16_t config = SimErased;
  std::array<std::uint16_t, 4> ids{SimErased, SimErased, SimErased, SimErased};
  // A cell changed since the chip was last written to (or read from) its file.
  bool changed = false;

  // Programming mode and its serial interface.
  bool programming = false;
  std::uint16_t address = SimConfigAddress;
  std::uint16_t data_latch = SimErased;  // the word of the latest Load Data
  SimFrame frame = SimFrame::Command;
  int frame_bit = 0;              // clock periods of the current frame done
  std::uint32_t shift = 0;        // bits taken so far, least significant first
  int drive = -1;                 // data pin level the chip drives, -1 released
  bool command_gap_open = false;  // a command ended; the next frame is timed
  std::uint64_t command_end_ns = 0;
  bool pulse_on = false;
  std::uint64_t pulse_start_ns = 0;
  int good_pulses = 0;  // pulses of 100 us or more at this address
  // The longest pulse so far, Begin to End Programming as the chip took
  // them on its pins.
  std::uint64_t longest_pulse_ns = 0;
  // The method the host is judged by besides timing, and what it did at
  // this address (maker_watch.h, maker_rules.h).
  SimAlgorithm algorithm = SimAlgorithm::Classic;
  int overprogram = SimMakerOverprogram;
  SimMakerWatch maker;

  int program_words() const { return static_cast<int>(program.size()); }
  std::uint16_t id_base() const { return static_cast<std::uint16_t>(program.size()); }
  std::uint16_t address_top() const { return program.size() == 0x200 ? 0x3FF : 0x7FF; }
  bool code_protected() const { return (config & SimConfigCodeProtect) == 0; }
  // The cell at address, or null at a reserved location.
  std::uint16_t* cell(std::uint16_t at);
  // What Read Data returns at address, code protection applied.
  std::uint16_t read_word(std::uint16_t at) const;
  // Good pulses the location needs before it takes a word; 0: never.
  int pulses_needed(std::uint16_t at) const;
  // Every cell erased and the calibration word in the last program location,
  // as a new part comes from the factory.
  void make_blank();

 private:
  std::uint16_t calibration_;
  std::vector<SimSlowLocation> slow_;
  std::vector<std::uint16_t> stuck_;
};

// The box's side of the interface. Levels are 0 or 1; t_ns never decreases.
void sim_chip_enter_programming(SimChip* chip);
void sim_chip_leave_programming(SimChip* chip, std::uint64_t t_ns, SimRuleLog* log);
// The device's clock pin rose (data output changes here while reading).
void sim_chip_clock_rise(SimChip* chip, std::uint64_t t_ns, SimRuleLog* log);
// The device's clock pin fell: the chip takes the data pin's level.
void sim_chip_clock_fall(SimChip* chip, int data_level, std::uint64_t t_ns, SimRuleLog* log);
