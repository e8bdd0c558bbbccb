#include "model/devices.h"

#include <cstdio>

#include "model/device_image.h"
#include "platform/ascii.h"

namespace {

// clang-format off
const DeviceFacts Devices[] = {
    //  name          cli name    layout     words user IDs calibration HEX IDs  calibration
    //                                                                           read protected
    {"PIC12C508",  "12c508",  Pic12C508,  512, 0x200, 0x1FF, 0x400, false},
    {"PIC12C509",  "12c509",  Pic12C509, 1024, 0x400, 0x3FF, 0x800, false},
    {"PIC12C508A", "12c508a", Pic12C508,  512, 0x200, 0x1FF, 0x400, true},
    {"PIC12C509A", "12c509a", Pic12C509, 1024, 0x400, 0x3FF, 0x800, true},
    {"PIC12CE518", "12ce518", Pic12C508,  512, 0x200, 0x1FF, 0x400, true},
    {"PIC12CE519", "12ce519", Pic12C509, 1024, 0x400, 0x3FF, 0x800, true},
};

// Parts of the family that pic8prog must not try: their names are known so
// that the refusal says why instead of "unknown".
struct Refused {
  const char* cli_name;
  const char* why;
};
const Refused RefusedParts[] = {
    {"12cr509a", "a mask ROM part: it can't be programmed"},
    {"12f508", "a flash part with another programming algorithm"},
    {"12f509", "a flash part with another programming algorithm"},
    {"16f505", "a flash part with another programming algorithm"},
    {"16c505", "a part with another programming algorithm"},
};

const OscillatorFacts Oscillators[4] = {
    {"lp", "LP", "_LP_OSC"},
    {"xt", "XT", "_XT_OSC"},
    {"intrc", "IntRC", "_IntRC_OSC"},
    {"extrc", "ExtRC", "_ExtRC_OSC"},
};
// clang-format on

std::string_view without_pic(std::string_view name) {
  if (name.size() > 3 && ascii_same_text(name.substr(0, 3), "pic")) name.remove_prefix(3);
  return name;
}

}  // namespace

const DeviceFacts& device_facts(int device_type) {
  return device_type == Pic12C509 ? Devices[1] : Devices[0];
}

const DeviceFacts* find_device(std::string_view name, const char** why) {
  name = without_pic(name);
  for (const DeviceFacts& d : Devices)
    if (ascii_same_text(name, d.cli_name)) return &d;
  *why = "unknown device";
  for (const Refused& r : RefusedParts)
    if (ascii_same_text(name, r.cli_name)) *why = r.why;
  return nullptr;
}

const char* device_cli_names() { return "12c508|12c509|12c508a|12c509a|12ce518|12ce519"; }

const OscillatorFacts& oscillator_facts(int code) { return Oscillators[code & ConfigOscMask]; }

void describe_config(std::uint16_t config, char* text, int size) {
  std::snprintf(text, static_cast<std::size_t>(size), "%s, WDT %s, CP %s, MCLR %s",
                oscillator_facts(config).short_name, (config & ConfigWdte) ? "on" : "off",
                (config & ConfigCpOff) ? "off" : "on", (config & ConfigMclre) ? "pin" : "internal");
}
