// The command line's words for the file code's problems: the screen's text,
// why a file could not be opened, and --force only where it helps.
#include "cli/commands/cli_file_messages.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(CliFileMessages, SayWhyAndWhatHelps) {
  struct Case {
    FileError kind;
    int error;
    bool disk_test;
    const char* message;
  } cases[] = {
      {FileError::HexChecksum, 0, false, "HEX file checksum error"},
      {FileError::Open, ENOENT, false, "Can't open file: no such file"},
      {FileError::Open, ENOTDIR, false, "Can't open file: no such file"},
      {FileError::Open, EISDIR, false, "Can't open file: a directory"},
      {FileError::Open, EACCES, false, "Can't open file: no permission"},
      {FileError::Open, ESPIPE, false, "Can't open file: not a regular file"},
      {FileError::Open, ENOMEDIUM, false, "Can't open file: Disk drive is not ready"},
      {FileError::Exists, 0, false, "File exists, not written over (--force writes over it)"},
      {FileError::ReadOnly, EACCES, false, "File is read only"},
      {FileError::DeviceFault, EROFS, false, "Disk is write protected"},
      {FileError::NoPermission, EACCES, true,
       "the disk test in the current directory failed: No permission in directory"},
      {FileError::ScratchInTheWay, EEXIST, true,
       "tqwzvo3 in the current directory is in the way of the disk test, file not saved"},
  };
  for (const auto& k : cases) {
    FileProblem problem;
    problem.kind = k.kind;
    problem.error = k.error;
    problem.disk_test = k.disk_test;
    EXPECT_EQ(cli_file_message(problem), k.message) << static_cast<int>(k.kind);
  }
}

}  // namespace
