#pragma once
#include <cstddef>
#include <memory>
#include <string>

class SimChip;
class SimDisk;
struct SimOptions;
struct SimRuleLog;

// What a simulated box keeps on its disk: the chip file (file=PATH), written
// through as the chip's cells change, and the rule log (log=PATH), written
// out at the end of each visit.
//
// Why written through: a real EPROM keeps every word that took its pulses,
// whatever ends the program, and a chip kept in a file must do the same,
// though a process ended by a signal can write nothing then (its handler may
// only switch the boxes off). So each changed word goes to the file at once,
// as one write over as many bytes of the file (its layout is fixed: every
// word three digits), which leaves the file whole whenever the process
// ends, and involves no temporary file that could be left behind. The flush
// to the disk, which may take long, waits for the end of the visit, when the
// supply is off. A whole new file (a temporary file, flushed and renamed
// over it) is written only where one write cannot do: when the file is made,
// when it was read in another layout (comments, CR LF, lower case), and
// after a write that failed.
class SimStore {
 public:
  SimStore();
  ~SimStore();
  SimStore(const SimStore&) = delete;
  SimStore& operator=(const SimStore&) = delete;

  // Takes the chip file of options and reads it into *chip (making it when
  // missing), then starts the log; 0, or -1 with *error, and then nothing is
  // kept, and a file that could not be read is left as it was.
  int open(const SimOptions& options, std::unique_ptr<SimDisk> disk, SimChip* chip,
           std::string* error);
  bool keeps_file() const;
  // The next chip of a production line in place of this one, which must
  // have been saved: the chip file at path is taken and read into *chip
  // (made from *chip, a blank chip, when missing). 0, or -1 with *error, and
  // then no file is kept.
  int take_next_chip(const std::string& path, SimChip* chip, std::string* error);
  // A cell of the chip changed (chip->changed): it goes to the file now.
  void write_through(SimChip* chip);
  // The chip is unpowered: the file flushed to the disk, the log's new lines
  // written.
  void end_visit(const SimChip& chip, const SimRuleLog& log);
  // The same, and the file made to hold what the chip holds whatever failed
  // before; 0, or -1 with *error (the chip is not in its file).
  int save(const SimChip& chip, const SimRuleLog& log, std::string* error);
  // Why the chip is not in its file as it is (empty when it is); a later
  // end of a visit tries again.
  const std::string& write_error() const { return write_error_; }
  // Why the log could not be written on; it stops then.
  const std::string& log_error() const { return log_error_; }

 private:
  int take_file(const std::string& path, SimDisk& disk, SimChip* chip, std::string* error);
  void sync(const SimChip& chip);
  void replace(const SimChip& chip);
  void write_log(const SimRuleLog& log);

  std::unique_ptr<SimDisk> disk_;
  bool keeps_file_ = false;
  bool keeps_log_ = false;
  std::string written_;  // the file's text as last written
  bool unsynced_ = false;
  bool must_replace_ = false;  // a write failed: the file holds less than written_
  std::size_t log_lines_written_ = 0;
  std::string write_error_;
  std::string log_error_;
};
