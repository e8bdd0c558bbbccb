#include "model/config_names.h"

#include "model/device_image.h"
#include "platform/ascii.h"

namespace {

struct ConfigName {
  const char* name;
  std::uint16_t mask;  // the field
  std::uint16_t bits;  // its value within the field
};

const ConfigName Names[] = {
    {"_LP_OSC", ConfigOscMask, 0},    {"_XT_OSC", ConfigOscMask, 1},
    {"_IntRC_OSC", ConfigOscMask, 2}, {"_ExtRC_OSC", ConfigOscMask, 3},
    {"_WDT_OFF", ConfigWdte, 0},      {"_WDT_ON", ConfigWdte, ConfigWdte},
    {"_CP_ON", ConfigCpOff, 0},       {"_CP_OFF", ConfigCpOff, ConfigCpOff},
    {"_MCLRE_OFF", ConfigMclre, 0},   {"_MCLRE_ON", ConfigMclre, ConfigMclre},
};

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

bool parse_config_names(std::string_view text, std::uint16_t* word, std::string* why) {
  std::uint16_t value = ConfigOscMask | ConfigWdte | ConfigCpOff | ConfigMclre;
  std::uint16_t named = 0;
  while (true) {
    std::size_t end = text.find_first_of("&,");
    std::string_view part = trimmed(text.substr(0, end));
    const ConfigName* found = nullptr;
    for (const ConfigName& n : Names)
      if (ascii_same_text(part, n.name)) found = &n;
    if (found == nullptr) {
      *why =
          part.empty() ? "an empty name" : "'" + std::string(part) + "' is no configuration name";
      return false;
    }
    if (named & found->mask) {
      *why = "'" + std::string(part) + "' sets a field named before";
      return false;
    }
    named = static_cast<std::uint16_t>(named | found->mask);
    value = static_cast<std::uint16_t>((value & ~found->mask) | found->bits);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  *word = value;
  return true;
}
