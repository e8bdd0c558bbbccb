#include "sim/options.h"

#include <algorithm>
#include <cstdio>

#include "platform/ascii.h"

namespace {

struct SimPart {
  SimDevice device;
  const char* lower;
  const char* upper;
  int words;
  bool calibration_readable;  // under code protection
};
// clang-format off
const SimPart SimParts[] = {
    {SimDevice::Part12C508,  "12c508",  "12C508",  0x200, false},
    {SimDevice::Part12C509,  "12c509",  "12C509",  0x400, false},
    {SimDevice::Part12C508A, "12c508a", "12C508A", 0x200, true},
    {SimDevice::Part12C509A, "12c509a", "12C509A", 0x400, true},
    {SimDevice::Part12CE518, "12ce518", "12CE518", 0x200, true},
    {SimDevice::Part12CE519, "12ce519", "12CE519", 0x400, true},
};
// clang-format on

const SimPart& part(SimDevice device) {
  for (const SimPart& p : SimParts)
    if (p.device == device) return p;
  return SimParts[0];
}

}  // namespace

const char* sim_device_name(SimDevice device, SimNameCase name_case) {
  return name_case == SimNameCase::Upper ? part(device).upper : part(device).lower;
}

bool sim_device_named(std::string_view name, SimDevice* device) {
  for (const SimPart& p : SimParts) {
    if (name == p.lower || name == p.upper) {
      *device = p.device;
      return true;
    }
  }
  return false;
}

int sim_program_words(SimDevice device) { return part(device).words; }

bool sim_calibration_readable(SimDevice device) { return part(device).calibration_readable; }

int sim_parse_hex_word(std::string_view digits) {
  if (digits.empty() || digits.size() > 3) return -1;
  int value = 0;
  for (char c : digits) {
    int digit = ascii_hex_digit(c);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

namespace {

// Hex with an optional 0x, at most 0xFFF.
int parse_option_word(std::string_view text) {
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    text.remove_prefix(2);
  return sim_parse_hex_word(text);
}

int parse_count(std::string_view text) {
  if (text.empty() || text.size() > 4) return -1;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

bool is_location(const SimOptions& options, int address) {
  return address < sim_program_words(options.device) + 4 || address == 0xFFF;
}

// Each slow or stuck location is named once, so a test cannot ask for two
// contradictory behaviours of the same cell.
int check_locations(const SimOptions& options, std::string* error) {
  std::vector<std::uint16_t> seen;
  auto check = [&](std::uint16_t address, const char* key) {
    char text[80];
    if (!is_location(options, address)) {
      std::snprintf(text, sizeof text, "option %s: the %s has no location 0x%03X", key,
                    sim_device_name(options.device, SimNameCase::Upper), address);
      *error = text;
      return -1;
    }
    if (std::find(seen.begin(), seen.end(), address) != seen.end()) {
      std::snprintf(text, sizeof text, "option %s: location 0x%03X is named twice", key, address);
      *error = text;
      return -1;
    }
    seen.push_back(address);
    return 0;
  };
  for (const SimSlowLocation& slow : options.slow)
    if (check(slow.address, "pulses") != 0) return -1;
  for (std::uint16_t address : options.stuck)
    if (check(address, "stuck") != 0) return -1;
  return 0;
}

// notify-fd=FD and notify-at=ADDR, a test's breakpoint: 1 when the item is
// neither, else 0, or -1 with *error.
int parse_notify_item(std::string_view item, SimOptions* out, std::string* error) {
  std::size_t equals = item.find('=');
  std::string_view key = item.substr(0, equals);
  if (key != "notify-fd" && key != "notify-at") return 1;
  auto bad = [&](const char* expected) {
    *error = "option " + std::string(item) + ": " + expected;
    return -1;
  };
  if (equals == std::string_view::npos) return bad("needs a value");
  std::string_view value = item.substr(equals + 1);
  if (key == "notify-fd") {
    out->notify_fd = parse_count(value);
    return out->notify_fd < 0 ? bad("expected a descriptor number, e.g. 3") : 0;
  }
  out->notify_at = parse_option_word(value);
  return out->notify_at < 0 ? bad("the address must be hex, 0 to FFF") : 0;
}

// Told where, and whom: the two go together, at a location of the device.
int check_notify(const SimOptions& options, std::string* error) {
  if ((options.notify_fd >= 0) != (options.notify_at >= 0)) {
    *error = "options notify-fd and notify-at go together";
    return -1;
  }
  if (options.notify_at >= 0 && !is_location(options, options.notify_at)) {
    char text[80];
    std::snprintf(text, sizeof text, "option notify-at: the %s has no location 0x%03X",
                  sim_device_name(options.device, SimNameCase::Upper), options.notify_at);
    *error = text;
    return -1;
  }
  return 0;
}

// latency=US: a port as slow as a real one, 1 us for a mainboard port and
// more through ppdev.
int parse_latency(std::string_view value, SimOptions* out) {
  int us = parse_count(value);
  if (us < 1 || us > SimMaxPulses) return -1;
  out->latency_us = us;
  return 0;
}

// sense-drop=N: the box's supply goes after its Nth access, as when it is
// unplugged from its power or its supply fails in the middle of a run.
int parse_sense_drop(std::string_view value, SimOptions* out) {
  if (value.empty() || value.size() > 9) return -1;
  std::uint64_t n = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (n < 1) return -1;
  out->sense_drop = n;
  return 0;
}

// A sense line stuck high or low cannot also fall with the supply.
int check_sense_drop(const SimOptions& options, std::string* error) {
  if (options.sense_drop == 0 || options.sense == SimSense::FollowsVdd) return 0;
  *error = "option sense-drop: the sense line must follow VDD (not sense=high or low)";
  return -1;
}

// log=PATH: the rule log, for a user who drives the box with a program of
// their own.
int parse_log(std::string_view value, SimOptions* out) {
  if (value.empty()) return -1;
  out->log = std::string(value);
  return 0;
}

// Every option but nochip takes a value.
constexpr const char* ValueKeys[] = {"chip",  "file",      "sense",      "pulses",
                                     "stuck", "cal",       "latency",    "sense-drop",
                                     "log",   "algorithm", "overprogram"};
constexpr char UnknownOption[] =
    "unknown option (chip, file, nochip, sense, pulses, stuck, cal, latency, sense-drop, log, "
    "algorithm, overprogram)";

int parse_item(std::string_view item, SimOptions* out, std::vector<std::string>* given,
               std::string* error) {
  std::size_t equals = item.find('=');
  std::string key(item.substr(0, equals));
  bool has_value = equals != std::string_view::npos;
  std::string_view value = has_value ? item.substr(equals + 1) : std::string_view();
  auto bad = [&](const char* expected) {
    *error = "option " + std::string(item) + ": " + expected;
    return -1;
  };

  bool repeatable = key == "pulses" || key == "stuck";
  if (!repeatable) {
    if (std::find(given->begin(), given->end(), key) != given->end())
      return bad("given more than once");
    given->push_back(key);
  }
  int notify = parse_notify_item(item, out, error);
  if (notify != 1) return notify;

  if (key == "nochip") {
    if (has_value) return bad("takes no value");
    out->no_chip = true;
    return 0;
  }
  if (!has_value) {
    for (const char* value_key : ValueKeys)
      if (key == value_key) return bad("needs a value");
    return bad(UnknownOption);
  }
  if (key == "log") return parse_log(value, out) == 0 ? 0 : bad("needs a path");
  if (key == "sense-drop")
    return parse_sense_drop(value, out) == 0 ? 0 : bad("expected an access count, 1 to 999999999");
  if (key == "latency")
    return parse_latency(value, out) == 0 ? 0 : bad("expected microseconds, 1 to 1000");
  if (key == "algorithm") {
    if (value == "classic")
      out->algorithm = SimAlgorithm::Classic;
    else if (value == "maker")
      out->algorithm = SimAlgorithm::Maker;
    else
      return bad("expected classic or maker");
    return 0;
  }
  if (key == "overprogram") {
    int k = parse_count(value);
    if (k < 1 || k > SimMaxOverprogram) return bad("expected a factor, 1 to 30");
    out->overprogram = k;
    return 0;
  }
  if (key == "chip") {
    if (sim_device_named(value, &out->device)) return 0;
    return bad("expected 12c508, 12c509, 12c508a, 12c509a, 12ce518 or 12ce519");
  }
  if (key == "file") {
    if (value.empty()) return bad("needs a path");
    out->file = std::string(value);
    return 0;
  }
  if (key == "sense") {
    if (value == "vdd")
      out->sense = SimSense::FollowsVdd;
    else if (value == "high")
      out->sense = SimSense::StuckHigh;
    else if (value == "low")
      out->sense = SimSense::StuckLow;
    else
      return bad("expected vdd, high or low");
    return 0;
  }
  if (key == "pulses") {
    std::size_t colon = value.find(':');
    if (colon == std::string_view::npos) return bad("expected ADDRESS:COUNT, e.g. 0x10:5");
    int address = parse_option_word(value.substr(0, colon));
    int count = parse_count(value.substr(colon + 1));
    if (address < 0) return bad("the address must be hex, 0 to FFF");
    if (count < 1 || count > SimMaxPulses) return bad("the count must be 1 to 1000");
    out->slow.push_back({static_cast<std::uint16_t>(address), count});
    return 0;
  }
  if (key == "stuck") {
    int address = parse_option_word(value);
    if (address < 0) return bad("the address must be hex, 0 to FFF");
    out->stuck.push_back(static_cast<std::uint16_t>(address));
    return 0;
  }
  if (key == "cal") {
    int word = parse_option_word(value);
    if (word < 0) return bad("expected a 12-bit hex word, e.g. 0xC80");
    out->calibration = static_cast<std::uint16_t>(word);
    return 0;
  }
  return bad(UnknownOption);
}

}  // namespace

int sim_parse_options(std::string_view text, SimOptions* out, std::string* error) {
  SimOptions options;
  std::vector<std::string> given;
  while (!text.empty()) {
    std::size_t comma = text.find(',');
    std::string_view item = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    // An empty item (a trailing comma, "sim:") asks for nothing.
    if (item.empty()) continue;
    if (parse_item(item, &options, &given, error) != 0) {
      *out = SimOptions();
      return -1;
    }
  }
  if (check_locations(options, error) != 0 || check_notify(options, error) != 0 ||
      check_sense_drop(options, error) != 0) {
    *out = SimOptions();
    return -1;
  }
  *out = std::move(options);
  return 0;
}

bool sim_file_is_pattern(std::string_view file) {
  return file.find("%d") != std::string_view::npos;
}

std::string sim_chip_file_for(std::string_view pattern, int number) {
  // Replaced as text: the name is never a printf format.
  std::string name;
  for (std::size_t at = 0; at < pattern.size();) {
    if (pattern.substr(at, 2) == "%d") {
      name += std::to_string(number);
      at += 2;
    } else {
      name += pattern[at++];
    }
  }
  return name;
}
