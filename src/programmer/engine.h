#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "model/devices.h"
#include "programmer/chip_judgement.h"
#include "programmer/device_progress.h"
#include "programmer/link.h"
#include "programmer/pulse_rules.h"

// The one entry of a device operation, for the screen and the command line
// alike. It owns every step around the work: the link's state (one
// LinkScope: the port, the slowdown, the delay watch and the timer), the test
// for the box, real-time scheduling, the visits in their order (for Program:
// the read that judges the chip, the words and user IDs, the configuration
// word, then Verify), the trace's notice, and the box switched off at the
// end. It reports through progress and returns one result, which each front
// end puts in its own words.

// What a device operation works on.
struct DeviceJob {
  DeviceOp op = DeviceOp::Blank;
  const DeviceFacts* device = nullptr;
  std::uint16_t port = 0;  // the LPT base address of the box
  int slowdown = 1;        // LinkSettings::slowdown
  const LinkDelayWatch* watch = nullptr;
  // Program and Verify: the image to write or compare with; Read: filled.
  std::uint16_t* words = nullptr;  // device->words entries
  std::uint16_t* config = nullptr;
  std::uint16_t* user_code = nullptr;  // four nibbles
  // Blank check of every location (words 0 to N-2, user IDs, configuration
  // word) instead of words 0 to N-3 alone.
  bool whole_blank_check = false;
  // Program: how each location is pulsed.
  PulseRules rules;
};

enum class DeviceOutcome {
  Ok,          // blank; read; programmed and verified; verified
  Declined,    // the front end said no: before anything was done, or (Program) to code
               // protection, the words and user IDs burned and verified, the
               // configuration word not burned
  Stopped,     // the user stopped programming
  NoBox,       // no box answers on the port: nothing was done
  SupplyLost,  // the box lost its supply: the operation ended, the box is off
  VppLate,     // VPP rose too late after VDD on every try (a busy machine): the visit
               // sent nothing, the operation ended, the box is off
  Refused,     // Program judged the chip unfit and gave it no pulse
  Mismatch,    // not blank, a difference, or a location that did not program
};

struct DeviceResult {
  DeviceOutcome outcome = DeviceOutcome::Ok;
  // Mismatch: where. Blank check: the first used location; Program: the
  // locations that did not program, then Verify's differences; Verify: its
  // differences. Refused: the impossible locations.
  std::vector<ChipLocation> locations;
  // Program: locations that still read wrong after their last pulse, each
  // with the word it was to take (image); what it read back is not kept.
  std::vector<ChipLocation> unprogrammed;
  ChipJudgement judgement;        // Program, Blank check and Read: what the chip held
  bool calibration_kept = false;  // Program left the chip's own calibration word
  // Program found the chip holding the image already: it was verified and
  // nothing was burned.
  bool unchanged = false;
  // Program: code protection was declined, so the configuration word was not
  // burned and reads as before (config_left, 12 bits as read); the rest was
  // verified.
  bool config_not_burned = false;
  std::uint16_t config_left = 0;
  bool protected_chip = false;    // Verify saw code protection: from 0x040 not compared
  int compared_words = 0;         // Verify: program words compared
  int largest_pulses = 0;         // Program: the most pulses a location took
  std::vector<int> pulse_counts;  // Program: how many locations took k pulses, by k
  PulseRules rules;               // Program: how it pulsed (the job's rules)
  std::string trace_notice;       // a trace that had to stop, said once
};

DeviceResult run_device_job(const DeviceJob& job, DeviceProgress& progress);

// What DeviceProgress::vpp_late was told, as both front ends say it: "VPP
// rose 12.3 ms after VDD, past the chip's 9 ms, 3 times" (rounded up, so
// that a time past the limit never reads as within it).
std::string vpp_late_text(std::uint64_t vdd_to_vpp_ns);

// The box checks outside a device operation, each in a LinkScope of its
// own on link's port and slowdown, touching nothing else.

// Whether a box answers (its sense line follows VDD), after the box is
// switched off as the timer's set-up does; nothing is shown.
bool box_answers(const LinkSettings& link);

// The same without switching the box off first: the screen's test for the
// box before each item of the Program pull-down.
bool box_present(const LinkSettings& link);

// The checks of the port dialog: the box looked for on the new port, and
// switched off once more when it answers.
bool change_port(const LinkSettings& link);

// The timer set up and the box switched off (VPP, then VDD): start-up's
// first write, which takes the port, and the editor's after its bells,
// which on a PC drive the speaker through the channel the link times its
// delays with (on Linux a bell is a BEL to the terminal, and this repeats
// only the writes).
void switch_box_off(const LinkSettings& link);
