#pragma once
#include <cstdint>

#include "programmer/device_progress.h"

// Blank check, Read device, Program and Verify on the device image
// (CodeBuffer, ConfigWord, UserCode) and the selected device, through the
// programmer link. Each operation starts and ends with the box switched off.
// They report through a DeviceProgress and show nothing themselves.

// The first program address whose word is not erased, or -1 when 0 to N-3
// are all erased (the last two words are not looked at).
int blank_check(DeviceProgress* progress = nullptr);
// Fills ConfigWord, CodeBuffer[0..N-1] and UserCode from the device.
void read_device(DeviceProgress* progress = nullptr);
// The pulse loop for the location the device stands on; the pulse count.
// *matched (when given) tells whether the word read back as wanted.
int program_word(std::uint16_t word, bool* matched = nullptr);
int program_config_word(std::uint16_t value, bool* matched = nullptr);
// The first visit of Program: every program word, then the user IDs. 0, or
// -1 when progress asked to stop (the box is then off).
int program_memory(DeviceProgress& progress);
// The second visit of Program: the configuration word alone. The pulse count.
int program_config(DeviceProgress& progress);
// Verify: the number of bad program words and user ID locations (a bad
// configuration word is reported but not counted).
int compare_device(DeviceProgress& progress);
