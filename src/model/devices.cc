#include "model/devices.h"

#include <cstdio>
#include <string>

#include "platform/ascii.h"

namespace {

// clang-format off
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

bool is_layout_row(const DeviceFacts& d) { return &device_facts(d.type) == &d; }

const DeviceFacts* layout_holding(int address) {
  const DeviceFacts* best = nullptr;
  for (const DeviceFacts& d : Devices)
    if (is_layout_row(d) && address < d.words && (!best || d.words < best->words)) best = &d;
  return best;
}

const DeviceFacts* smaller_layout(const DeviceFacts& of) {
  const DeviceFacts* best = nullptr;
  for (const DeviceFacts& d : Devices)
    if (is_layout_row(d) && d.words < of.words && (!best || d.words > best->words)) best = &d;
  return best;
}

const DeviceFacts* larger_layout(const DeviceFacts& of) {
  const DeviceFacts* best = nullptr;
  for (const DeviceFacts& d : Devices)
    if (is_layout_row(d) && d.words > of.words && (!best || d.words < best->words)) best = &d;
  return best;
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

const OscillatorFacts& oscillator_facts(int code) { return Oscillators[code & ConfigOscMask]; }

void describe_config(std::uint16_t config, char* text, int size) {
  std::snprintf(text, static_cast<std::size_t>(size), "%s, WDT %s, CP %s, MCLR %s",
                oscillator_facts(config).short_name, (config & ConfigWdte) ? "on" : "off",
                (config & ConfigCpOff) ? "off" : "on", (config & ConfigMclre) ? "pin" : "internal");
}
