#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Where a simulated box keeps what outlives it: its chip file (file=PATH)
// and its rule log (log=PATH). The box decides what is written and when; the
// disk does the writing. The program's disk is the one of
// platform/simulated/sim_disk.h. Every call returns 0, or -1 with *error saying
// what went wrong in words a user can act on, the path included.
class SimDisk {
 public:
  virtual ~SimDisk() = default;

  // Takes the chip file at path for this box alone, for as long as the disk
  // lives, and reads it into *text. 1: there is no such file yet (taken all
  // the same: replace_chip makes it). Refused: a file another box or process
  // has taken ("the simulated chip in PATH is in use"), anything but a
  // regular file, a read-only file or disk, a file size limit below size
  // (the length the file will have).
  virtual int take_chip(const std::string& path, std::size_t size, std::string* text,
                        std::string* error) = 0;
  // Puts text in place of the whole file, never leaving half of it: a
  // temporary file beside it, flushed to the disk and renamed over it, and
  // removed again when that fails.
  virtual int replace_chip(std::string_view text, std::string* error) = 0;
  // Writes bytes over the file's own at offset, as one write: the file keeps
  // its length, and a process that ends at any moment leaves it whole.
  virtual int patch_chip(std::size_t offset, std::string_view bytes, std::string* error) = 0;
  // Flushes what was written to the disk. 1: the file at the path is no
  // longer the one written (removed or replaced meanwhile).
  virtual int sync_chip(std::string* error) = 0;

  // Starts the rule log at path, empty; only a regular file will do.
  virtual int open_log(const std::string& path, std::string* error) = 0;
  virtual int append_log(std::string_view text, std::string* error) = 0;
};
