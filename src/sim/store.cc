#include "sim/store.h"

#include "sim/chip.h"
#include "sim/chip_file.h"
#include "sim/disk.h"
#include "sim/options.h"
#include "sim/rule_log.h"

SimStore::SimStore() = default;

SimStore::~SimStore() = default;

// Takes the chip file at path and reads it into *chip (making it when
// missing); a refused file leaves *chip as it was.
int SimStore::take_file(const std::string& path, SimDisk& disk, SimChip* chip, std::string* error) {
  SimChip read = *chip;
  std::string blank = sim_chip_text(read);
  std::string text;
  int taken = disk.take_chip(path, blank.size(), &text, error);
  if (taken < 0) return -1;
  std::string why;
  if (taken == 0 && sim_chip_parse(text, &read, &why) != 0) {
    *error = path + ": " + why;
    return -1;
  }
  std::string canonical = sim_chip_text(read);
  if (taken == 1 || text != canonical) {
    if (disk.replace_chip(canonical, &why) != 0) {
      *error =
          (taken == 1 ? "cannot create the chip file: " : "cannot rewrite the chip file: ") + why;
      return -1;
    }
  }
  *chip = read;
  written_ = canonical;
  return 0;
}

int SimStore::open(const SimOptions& options, std::unique_ptr<SimDisk> disk, SimChip* chip,
                   std::string* error) {
  if (options.file.empty() && options.log.empty()) return 0;
  if (!disk) {
    *error = "no disk to keep the simulated chip on";
    return -1;
  }
  if (!options.file.empty() && take_file(options.file, *disk, chip, error) != 0) return -1;
  // After the chip file: a chip in use by another process keeps that
  // process's log as it is.
  if (!options.log.empty() && disk->open_log(options.log, error) != 0) {
    *error = "cannot write the rule log: " + *error;
    return -1;
  }
  disk_ = std::move(disk);
  keeps_file_ = !options.file.empty();
  keeps_log_ = !options.log.empty();
  return 0;
}

int SimStore::take_next_chip(const std::string& path, SimChip* chip, std::string* error) {
  if (!disk_) {
    *error = "no disk to keep the simulated chip on";
    return -1;
  }
  keeps_file_ = false;
  written_.clear();
  unsynced_ = false;
  must_replace_ = false;
  write_error_.clear();
  if (take_file(path, *disk_, chip, error) != 0) return -1;
  keeps_file_ = true;
  return 0;
}

bool SimStore::keeps_file() const { return keeps_file_; }

void SimStore::write_through(SimChip* chip) {
  if (!keeps_file_ || !chip->changed) return;
  chip->changed = false;
  unsynced_ = true;
  if (must_replace_) return;  // the end of the visit writes the whole file
  std::string text = sim_chip_text(*chip);
  if (text.size() != written_.size()) {
    must_replace_ = true;
    return;
  }
  std::size_t first = 0;
  while (first < text.size() && text[first] == written_[first]) first++;
  if (first == text.size()) return;
  std::size_t last = text.size() - 1;
  while (text[last] == written_[last]) last--;
  std::string error;
  if (disk_->patch_chip(first, std::string_view(text).substr(first, last - first + 1), &error) !=
      0) {
    write_error_ = error;
    must_replace_ = true;
    return;
  }
  written_ = std::move(text);
}

void SimStore::replace(const SimChip& chip) {
  std::string text = sim_chip_text(chip);
  std::string error;
  if (disk_->replace_chip(text, &error) != 0) {
    write_error_ = error;
    must_replace_ = true;
    return;
  }
  written_ = std::move(text);
  must_replace_ = false;
  unsynced_ = false;
  write_error_.clear();
}

void SimStore::sync(const SimChip& chip) {
  // What the chip holds may have been set without a pulse (a test, a
  // programming error): the file follows the chip.
  if (must_replace_ || sim_chip_text(chip) != written_) {
    replace(chip);
    return;
  }
  if (!unsynced_) return;
  std::string error;
  int synced = disk_->sync_chip(&error);
  if (synced == 1) {
    // The file went away or was replaced under the box: the chip goes back.
    replace(chip);
    return;
  }
  if (synced != 0) {
    write_error_ = error;
    return;
  }
  unsynced_ = false;
  write_error_.clear();
}

void SimStore::write_log(const SimRuleLog& log) {
  if (!keeps_log_ || !log_error_.empty() || log_lines_written_ >= log.lines.size()) return;
  std::string text;
  for (std::size_t i = log_lines_written_; i < log.lines.size(); ++i) text += log.lines[i] + "\n";
  std::string error;
  if (disk_->append_log(text, &error) != 0) {
    log_error_ = error;
    return;
  }
  log_lines_written_ = log.lines.size();
}

void SimStore::end_visit(const SimChip& chip, const SimRuleLog& log) {
  if (keeps_file_) sync(chip);
  write_log(log);
}

int SimStore::save(const SimChip& chip, const SimRuleLog& log, std::string* error) {
  end_visit(chip, log);
  if (write_error_.empty()) return 0;
  *error = write_error_;
  return -1;
}
