#include "cli/options/cli_production.h"

#include <charconv>

#include "model/devices.h"

namespace {

bool parse_hex16(std::string_view text, unsigned* out) {
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    text.remove_prefix(2);
  if (text.empty() || text.size() > 4) return false;
  unsigned value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (error != std::errc() || end != text.data() + text.size()) return false;
  *out = value;
  return true;
}

}  // namespace

int parse_production_option(int code, std::string_view arg, ProductionOptions* p,
                            std::string* why) {
  unsigned value = 0;
  switch (code) {
    case OptSerial: {
      std::size_t comma = arg.find(',');
      unsigned step = 1;
      if (!parse_hex16(arg.substr(0, comma), &value) ||
          (comma != std::string_view::npos &&
           (!parse_hex16(arg.substr(comma + 1), &step) || step == 0))) {
        *why = "--serial takes START[,STEP] in hex (0-FFFF, STEP not 0), not '" + std::string(arg) +
               "'";
        return -1;
      }
      p->serial = true;
      p->serial_start = value;
      p->serial_step = step;
      return 0;
    }
    case OptSerialFile:
      if (arg.empty()) {
        *why = "--serial-file needs a PATH";
        return -1;
      }
      p->serial_file = arg;
      return 0;
    case OptSerialAt:
      if (!parse_hex16(arg, &value) || value >= MaxDeviceWords) {
        *why = "--serial-at takes a word address in hex, not '" + std::string(arg) + "'";
        return -1;
      }
      p->serial_at = static_cast<int>(value);
      return 0;
    case OptLog:
      if (arg.empty()) {
        *why = "--log needs a PATH";
        return -1;
      }
      p->log = arg;
      return 0;
    case OptLot:
      p->has_lot = true;
      p->lot = arg;
      return 0;
    case OptLoop: p->loop = true; return 0;
  }
  *why = "unknown option";
  return -1;
}

int check_production_options(const ProductionOptions& p, const std::string& command, bool has_id,
                             std::string* why) {
  bool chip_command = command == "blank" || command == "program" || command == "verify";
  if (p.serial && command != "program") {
    *why = "--serial is for program";
  } else if (!p.serial && (!p.serial_file.empty() || p.serial_at >= 0)) {
    *why = !p.serial_file.empty() ? "--serial-file goes with --serial START"
                                  : "--serial-at goes with --serial START";
  } else if (p.serial && p.serial_at < 0 && has_id) {
    *why = "--id and --serial both give the user ID (--serial-at puts the number elsewhere)";
  } else if (p.loop && !chip_command) {
    *why = "--loop is for blank, program and verify";
  } else if (p.two_sockets && !chip_command) {
    *why = "two ports are for blank, program and verify";
  } else if (p.two_sockets && p.serial && p.serial_file.empty()) {
    *why = "two sockets share their serial numbers through --serial-file PATH";
  } else if (p.has_lot && p.log.empty()) {
    *why = "--lot goes with --log PATH";
  } else if (!p.log.empty() && command != "read" && !chip_command) {
    *why = "--log is for blank, program, verify and read";
  } else {
    return 0;
  }
  return -1;
}

int check_rehearsal_options(const ProductionOptions& p, std::string* why) {
  const char* other = p.serial                 ? "--serial"
                      : !p.serial_file.empty() ? "--serial-file"
                      : p.serial_at >= 0       ? "--serial-at"
                      : !p.log.empty()         ? "--log"
                      : p.has_lot              ? "--lot"
                      : p.loop                 ? "--loop"
                      : p.two_sockets          ? "-p lpt1,lpt2"
                                               : nullptr;
  if (other == nullptr) return 0;
  *why = std::string("--rehearse does not go with ") + other +
         ": a rehearsal programs no chip (rehearse first, then run the line)";
  return -1;
}
