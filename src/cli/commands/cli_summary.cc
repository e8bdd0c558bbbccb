#include "cli/commands/cli_summary.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "cli/commands/cli_json.h"
#include "cli/commands/cli_report.h"
#include "model/devices.h"
#include "platform/ports/ports.h"
#include "platform/station/station_sockets.h"

namespace {

using Clock = std::chrono::steady_clock;
// When the command began: its summary says how long it took.
Clock::time_point Start = Clock::now();
// What the user ID line adds: ", serial 001A".
std::string SummaryNote;

const char* result_name(DeviceOutcome outcome) {
  switch (outcome) {
    case DeviceOutcome::Ok: return "ok";
    case DeviceOutcome::Declined: return "declined";
    case DeviceOutcome::Stopped: return "stopped";
    case DeviceOutcome::NoBox: return "no box";
    case DeviceOutcome::SupplyLost: return "supply lost";
    case DeviceOutcome::VppLate: return "vpp late";
    case DeviceOutcome::Refused: return "refused";
    case DeviceOutcome::Mismatch: break;
  }
  return "failed";
}

nlohmann::ordered_json locations_json(const std::vector<ChipLocation>& locations) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const ChipLocation& where : locations)
    list.push_back({{"location", location_name(where)},
                    {"chip", hex_text(where.chip, 3)},
                    {"file", hex_text(where.image, 3)}});
  return list;
}

}  // namespace

std::string config_text(std::uint16_t config) {
  char decoded[64];
  describe_config(config, decoded, sizeof decoded);
  return hex_text(config, 3) + ": " + decoded;
}

void print_summary(const Options& o, const std::string& first, const CliImage* image,
                   const std::string& note, bool news) {
  double seconds = std::chrono::duration<double>(Clock::now() - Start).count();
  nlohmann::ordered_json& fields = cli_json_summary();
  fields["seconds"] = static_cast<double>(static_cast<long long>(seconds * 1000 + 0.5)) / 1000;
  if (!note.empty()) fields["note"] = note;
  if (o.quiet) {
    if (news && !note.empty()) std::fprintf(stderr, "pic8prog: %s\n", note.c_str());
    return;
  }
  // A simulated box is said in every summary: its success is no chip's.
  const bool simulated = ports_lpt_simulated(o.lpt);
  char where[48];
  std::snprintf(where, sizeof where, "%s on %sLPT%d", o.device->name,
                simulated ? "the simulated box on " : "", o.lpt);
  char line[256];
  if (first.substr(0, 3) == "is ")  // "PIC12C508 on LPT1 is blank"
    std::snprintf(line, sizeof line, "%s %s, %.1f s", where, first.c_str(), seconds);
  else
    std::snprintf(line, sizeof line, "%s, %s, %.1f s", first.c_str(), where, seconds);
  std::string text = line;
  // Within 80 columns, the "LPT1: " of two sockets' lines included: a long
  // first line is broken before the place.
  const std::size_t width = station_in_socket() ? 80 - 6 : 80;
  std::size_t at = text.find(where);
  if (text.size() > width && at != std::string::npos && at > 0) {
    std::size_t cut = text[at - 1] == ' ' ? at - 1 : at;
    text = text.substr(0, cut) + "\n  " + text.substr(at);
  }
  std::fprintf(stderr, "%s\n", text.c_str());
  if (image != nullptr) {
    const std::string config = "  config " + config_text(image->file.config);
    char rest[96];
    std::snprintf(rest, sizeof rest, "ID %s%s; checksum 0x%04X",
                  user_id_text(image->file.user_code).c_str(), SummaryNote.c_str(),
                  image->checksum());
    // A serial number moves the ID and the checksum to a line of their own.
    if (config.size() + 2 + std::strlen(rest) > width)
      std::fprintf(stderr, "%s\n  %s\n", config.c_str(), rest);
    else
      std::fprintf(stderr, "%s; %s\n", config.c_str(), rest);
  }
  if (o.command == "program")
    std::fprintf(stderr, "  algorithm %s, overprogram %d x N\n",
                 pulse_algorithm_name(o.rules.algorithm), o.rules.overprogram);
  if (!note.empty()) std::fprintf(stderr, "  %s\n", note.c_str());
}

void set_summary_note(const std::string& note) { SummaryNote = note; }

void restart_command_clock() { Start = Clock::now(); }

void json_image_fields(const CliImage& image) {
  nlohmann::ordered_json& fields = cli_json_summary();
  char decoded[64];
  describe_config(image.file.config, decoded, sizeof decoded);
  fields["config"] = hex_text(image.file.config, 3);
  fields["config_decoded"] = decoded;
  fields["id"] = user_id_text(image.file.user_code);
  fields["checksum"] = hex_text(image.checksum(), 4);
}

void json_result_fields(const Options& o, const DeviceResult& result) {
  nlohmann::ordered_json& fields = cli_json_summary();
  fields["result"] = result_name(result.outcome);
  if (!result.locations.empty()) fields["differences"] = locations_json(result.locations);
  if (!result.unprogrammed.empty()) fields["unprogrammed"] = locations_json(result.unprogrammed);
  fields["algorithm"] = pulse_algorithm_name(result.rules.algorithm);
  fields["overprogram"] = result.rules.overprogram;
  if (o.command == "program" && result.outcome == DeviceOutcome::Ok) {
    fields["calibration"] = result.unchanged          ? "untouched"
                            : result.calibration_kept ? "kept"
                                                      : "written";
    fields["largest_pulses"] = result.largest_pulses;
    fields["pulse_counts"] = result.pulse_counts;
  }
}
