#include "cli/production/cli_log.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "cli/commands/cli_report.h"
#include "cli/production/cli_serial.h"
#include "model/checksum.h"
#include "model/device_image.h"
#include "platform/exit/exit_guard.h"
#include "platform/station/station_facts.h"
#include "platform/station/station_files.h"

using json = nlohmann::ordered_json;

namespace {

constexpr std::size_t DifferencesKept = 20;

const char* result_word(const ChipRecord& r) {
  switch (r.result.outcome) {
    case DeviceOutcome::Ok:
      if (r.status != 0) return "failed";
      return r.result.unchanged ? "unchanged" : "ok";
    case DeviceOutcome::Stopped: return "stopped";
    case DeviceOutcome::NoBox:
    case DeviceOutcome::SupplyLost: return "no box";
    default: return "failed";
  }
}

json location(const ChipLocation& where) {
  json at;
  switch (where.kind) {
    case ChipLocation::Kind::Word: at = hex_text(static_cast<unsigned>(where.index), 3); break;
    case ChipLocation::Kind::UserId: at = "ID " + std::to_string(where.index); break;
    case ChipLocation::Kind::Config: at = "config"; break;
  }
  return {{"at", at}, {"chip", hex_text(where.chip, 3)}, {"file", hex_text(where.image, 3)}};
}

// Why a chip did not end well when no refusal or lost box said it: what
// the run found, in a few words.
std::string reason_of(const ChipRecord& r, std::size_t differences) {
  if (!r.reason.empty()) return r.reason;
  const DeviceResult& result = r.result;
  auto counted = [](std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  switch (result.outcome) {
    case DeviceOutcome::Ok: return r.status == 0 ? "" : "the run failed after the chip";
    case DeviceOutcome::Stopped: return "stopped before the chip was done";
    case DeviceOutcome::Mismatch:
      if (!result.unprogrammed.empty())
        return counted(result.unprogrammed.size(), "location", "locations") + " did not program";
      if (r.command == "blank") return "the chip is not blank";
      return r.command + " failed: " + counted(differences, "difference", "differences");
    default: return "failed";
  }
}

}  // namespace

void ChipRecorder::no_box() {
  reason = no_box_reason();
  CliProgress::no_box();
}

void ChipRecorder::no_supply() {
  reason = "the programmer box has no supply";
  CliProgress::no_supply();
}

void ChipRecorder::supply_lost() {
  reason = "the box lost its supply";
  CliProgress::supply_lost();
}

void ChipRecorder::vpp_late(std::uint64_t vdd_to_vpp_ns) {
  reason = vpp_late_text(vdd_to_vpp_ns) + ": the machine is too busy";
  CliProgress::vpp_late(vdd_to_vpp_ns);
}

void ChipRecorder::refused(DeviceRefusal why, const ChipJudgement& chip) {
  switch (why) {
    case DeviceRefusal::CodeProtected: reason = "refused: the chip is code protected"; break;
    case DeviceRefusal::WrongDevice:
      reason = std::string("refused: the chip is a ") +
               (chip.looks_like ? chip.looks_like->name : "part of another size");
      break;
    case DeviceRefusal::Impossible: reason = "refused: the chip can't take this file"; break;
    case DeviceRefusal::NotWanted: reason = "refused: the chip is not blank"; break;
    case DeviceRefusal::NotMovlw:
      reason = "refused: the file's calibration word is no MOVLW";
      break;
  }
  CliProgress::refused(why, chip);
}

void ChipRecorder::config_compared(std::uint16_t chip, std::uint16_t image) {
  config = chip;
  CliProgress::config_compared(chip, image);
}

bool ChipRecorder::word_compared(int address, Word result, std::uint16_t chip,
                                 std::uint16_t image) {
  if (!compared) std::fill(std::begin(words), std::end(words), ErasedWord);
  compared = true;
  if (address >= 0 && address < MaxDeviceWords) words[address] = chip;
  return CliProgress::word_compared(address, result, chip, image);
}

bool ChipRecorder::id_compared(int index, std::uint16_t chip, std::uint16_t image) {
  if (index >= 0 && index < 4) user_code[index] = chip;
  return CliProgress::id_compared(index, chip, image);
}

std::string chip_record_line(const ChipRecord& r) {
  const DeviceFacts& device = *r.device;
  json j;
  j["time"] = station_time();
  j["host"] = station_host();
  j["port"] = "LPT" + std::to_string(r.lpt);
  if (r.simulated) j["box"] = "simulated";
  j["device"] = device.name;
  j["command"] = r.command;
  if (!r.file.empty()) {
    j["file"] = {{"path", r.file},
                 {"sha256", r.file_sha256.empty() ? json() : json(r.file_sha256)}};
  }
  json checksum = json::object();
  if (r.has_image)
    checksum["file"] = hex_text(image_checksum(r.words, r.config, r.user_code, device), 4);
  if (r.has_chip_checksum) checksum["chip"] = hex_text(r.chip_checksum, 4);
  if (!checksum.empty()) j["checksum"] = checksum;
  const ChipJudgement& chip = r.result.judgement;
  if (r.command == "program" && r.result.outcome != DeviceOutcome::NoBox) {
    // The chip's own word stays unless it read erased and the file has one.
    std::uint16_t file_word = r.words ? r.words[device.calibration_address] : ErasedWord;
    bool kept = r.result.calibration_kept || r.result.unchanged || file_word == ErasedWord;
    j["calibration"] = {{"address", hex_text(static_cast<unsigned>(device.calibration_address), 3)},
                        {"word", hex_text(kept ? chip.calibration : file_word, 3)},
                        {"kept", kept}};
  }
  if (r.has_image) {
    char decoded[64];
    describe_config(r.config, decoded, sizeof decoded);
    j["config"] = {{"word", hex_text(r.config, 3)}, {"decoded", decoded}};
    j["user_id"] = user_id_text(r.user_code);
  }
  j["serial"] = r.has_serial ? json(serial_text(r.serial)) : json();
  // Every record names the rules of the run; Program's says how it pulsed.
  j["pulses"] = {{"algorithm", pulse_algorithm_name(r.result.rules.algorithm)},
                 {"overprogram", r.result.rules.overprogram}};
  if (r.command == "program") {
    json counts = json::object();
    for (std::size_t k = 1; k < r.result.pulse_counts.size(); ++k)
      if (r.result.pulse_counts[k] > 0) counts[std::to_string(k)] = r.result.pulse_counts[k];
    j["pulses"]["largest"] = r.result.largest_pulses;
    j["pulses"]["words"] = counts;
  }
  j["result"] = result_word(r);
  // A location that did not program is also a difference of the Verify
  // after it: listed once, with what it read back.
  std::vector<ChipLocation> differences = r.result.unprogrammed;
  for (const ChipLocation& d : r.result.locations) {
    bool listed = false;
    for (const ChipLocation& u : r.result.unprogrammed)
      if (u.kind == d.kind && u.index == d.index) listed = true;
    if (!listed) differences.push_back(d);
  }
  if (r.result.outcome == DeviceOutcome::Refused) differences = chip.impossible;
  // Every record that did not end well says why.
  std::string reason = reason_of(r, differences.size());
  if (!reason.empty()) j["reason"] = reason;
  if (!differences.empty()) {
    json list = json::array();
    for (std::size_t i = 0; i < differences.size() && i < DifferencesKept; ++i)
      list.push_back(location(differences[i]));
    j["differences"] = list;
    j["difference_count"] = differences.size();
  }
  j["status"] = r.status;
  j["seconds"] = static_cast<double>(static_cast<long long>(r.seconds * 1000 + 0.5)) / 1000;
  if (r.has_lot) j["lot"] = r.lot;
  // Bytes that are not UTF-8 (a file name, a lot) are replaced, not refused.
  return j.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

int open_chip_log(const std::string& path, std::string* error) {
  return station_open_log(path, error);
}

namespace {

// The stopped record, made before the chip is touched, so that the signal
// handler only fills in the status and writes it.
constexpr std::size_t StoppedSize = 8192;
char StoppedLine[StoppedSize];
volatile std::size_t StoppedLength = 0;  // 0: disarmed
std::size_t StoppedStatusAt = 0;         // where the three digits of the status stand
volatile int StoppedFd = -1;

void write_stopped_record(int sig) {
  std::size_t length = StoppedLength;
  if (length == 0) return;
  StoppedLength = 0;
  int status = 128 + sig;
  StoppedLine[StoppedStatusAt] = static_cast<char>('0' + status / 100 % 10);
  StoppedLine[StoppedStatusAt + 1] = static_cast<char>('0' + status / 10 % 10);
  StoppedLine[StoppedStatusAt + 2] = static_cast<char>('0' + status % 10);
  station_emergency_append(StoppedFd, StoppedLine, length);
}

}  // namespace

void arm_stopped_record(int fd, const ChipRecord& record) {
  StoppedLength = 0;
  if (fd < 0) return;
  ChipRecord stopped = record;
  stopped.result.outcome = DeviceOutcome::Stopped;
  stopped.reason = "the run was ended by a signal";
  // Every ending signal's status has three digits (129 to 192).
  stopped.status = 130;
  std::string line = chip_record_line(stopped);
  std::size_t at = line.rfind("\"status\":130");
  if (at == std::string::npos || line.size() > StoppedSize) return;
  std::copy(line.begin(), line.end(), StoppedLine);
  StoppedStatusAt = at + 9;
  StoppedFd = fd;
  exit_guard_last_words(write_stopped_record);
  StoppedLength = line.size();
}

int append_chip_record(int fd, const ChipRecord& record, std::string* error) {
  StoppedLength = 0;
  return station_append(fd, chip_record_line(record), error);
}

void close_chip_log(int fd) { station_close(fd); }
