#pragma once
#include <cstdint>
#include <string>

#include "cli/commands/cli_progress.h"
#include "model/devices.h"
#include "programmer/engine.h"

// The log of a production line: one JSON object per line (JSON Lines) for
// every chip operation, each written whole with one write and flushed to the
// disk before the next chip.

// CliProgress that also keeps what the chip said: the words Verify read back
// (for the chip's checksum after programming) and why an operation ended.
class ChipRecorder : public CliProgress {
 public:
  using CliProgress::CliProgress;
  void no_box() override;
  void no_supply() override;
  void supply_lost() override;
  void vpp_late(std::uint64_t vdd_to_vpp_ns) override;
  void refused(DeviceRefusal why, const ChipJudgement& chip) override;
  void config_compared(std::uint16_t chip, std::uint16_t image) override;
  bool word_compared(int address, Word result, std::uint16_t chip, std::uint16_t image) override;
  bool id_compared(int index, std::uint16_t chip, std::uint16_t image) override;

  bool compared = false;  // Verify read the chip back
  std::uint16_t words[MaxDeviceWords];
  std::uint16_t config = 0;
  std::uint16_t user_code[4] = {0xF, 0xF, 0xF, 0xF};
  std::string reason;  // why it did not end well, in a few words
};

// What one record says.
struct ChipRecord {
  std::string command;
  int lpt = 1;
  bool simulated = false;  // the simulated box: no chip's record
  const DeviceFacts* device = nullptr;
  std::string file;         // the path as given; empty for blank and read
  std::string file_sha256;  // of the bytes loaded from it
  bool has_image = false;   // program and verify: the image and its checksum
  const std::uint16_t* words = nullptr;
  std::uint16_t config = 0;
  const std::uint16_t* user_code = nullptr;
  bool has_chip_checksum = false;
  std::uint16_t chip_checksum = 0;
  bool has_serial = false;
  unsigned serial = 0;
  DeviceResult result;
  std::string reason;
  int status = 0;
  double seconds = 0;
  bool has_lot = false;
  std::string lot;
};

// The record as one line of JSON, with the time and host of now.
std::string chip_record_line(const ChipRecord& record);

// The log file of a run: opened before the first chip, so that a log that
// cannot be opened ends the run before any chip is touched.
int open_chip_log(const std::string& path, std::string* error);
int append_chip_record(int fd, const ChipRecord& record, std::string* error);
// While a chip is worked on: the record it gets when a signal ends the run
// before its own record is written ("result": "stopped", the signal's
// status), written by the exit guard once the box is off. Disarmed by
// append_chip_record, or by -1.
void arm_stopped_record(int fd, const ChipRecord& record);
void close_chip_log(int fd);
