#pragma once
#include <cstdint>

#include "model/devices.h"
#include "programmer/chip_judgement.h"
#include "programmer/device_progress.h"
#include "programmer/pulse_rules.h"

// The visits to programming mode that the device operations are made of,
// for the engine (engine.h), which calls them in their order. Each opens
// with the supply off and ends with the box switched off. A visit returns
// VisitOk, VisitStopped when progress asked to stop, VisitSupplyLost when
// the box lost its supply (power_on found the sense line low, or it fell
// during the visit), or VisitVppLate when power_on could not raise VPP in
// time (nothing was sent to the chip); it has then been switched off at once.

enum VisitEnd { VisitOk = 0, VisitStopped = -1, VisitSupplyLost = -2, VisitVppLate = -3 };

// Reads the configuration word, every program word and the user ID
// locations into chip.
int read_chip(const DeviceFacts& device, ChipContents* chip, DeviceProgress& progress);

// The pulse loop of rules for the location the device stands on; the pulse
// count. *matched tells whether the word read back as wanted.
int program_word(std::uint16_t word, const PulseRules& rules, bool* matched);
// What the location of the last pulse loop read back after its last pulse:
// for a location that did not take its word, what it holds.
std::uint16_t last_read_back();
// The configuration word: loads word, compares the read-back on its five
// bits.
int program_config_word(std::uint16_t word, const PulseRules& rules, bool* matched);

// Program's first visit: every program word, then the user IDs. The
// calibration word (the last) is programmed only into an erased cell; *kept
// tells whether the chip's own was left.
int program_memory(const DeviceFacts& device, const ImageView& image, const PulseRules& rules,
                   DeviceProgress& progress, bool* kept);
// Program's second visit: the configuration word alone, entered without the
// leading power_off since the first visit has just switched the box off.
int program_config(std::uint16_t config, const PulseRules& rules, DeviceProgress& progress);
// Verify: compares the chip with image as the screen's Verify does (the
// configuration word on five bits, words 0 to N-2, only 0x000-0x03F of a
// protected chip, the user IDs on four bits), each location reported
// through progress, which keeps the count.
int compare_device(const DeviceFacts& device, const ImageView& image, DeviceProgress& progress);
