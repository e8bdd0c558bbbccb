#pragma once

// Why a program file was not read or not saved. The readers and the save
// say what went wrong, never how it is shown: the screen turns a problem into
// a box at its place (ui/file_problems.h), the command line into a line of
// its own (cli/commands/cli_file_messages.h), both in the words of
// file_problem_text.
enum class FileError {
  None,
  // What a reader refuses in a file's content.
  HexChecksum,  // a damaged HEX record, or one whose bytes do not add up to 0
  HexAddress,   // HEX data beyond the chip
  HexNoData,    // a HEX file with neither a data nor a configuration record
  ObjBadWord,   // an OBJ word with its upper bits set, or cut off
  // Reading or saving by name.
  WrongExtension,  // the name is neither .HEX nor .OBJ
  Open,            // the file could not be opened for reading
  Read,            // a read failed before the end of the file
  // Saving.
  NothingToSave,    // every program word of the device is erased
  ScratchInTheWay,  // something named tqwzvo3 keeps the disk test from running
  Exists,           // the file exists and was not to be written over
  NoDirectory,      // the directory does not exist
  NoPermission,     // the directory may not be written
  NotRegular,       // the name is a directory, a FIFO or a device
  ReadOnly,         // the file may not be written
  DiskFull,         // no space or quota left
  WriteFailed,      // any other failure of the save
  DeviceFault,      // a DOS critical error, reported through its hook too
};

struct FileProblem {
  FileError kind = FileError::None;
  // errno of the failed open, read, create, write, close or disk test; 0 for
  // what a reader refuses. A device fault's own text follows from it.
  int error = 0;
  // Met by the disk test in the current directory, which may not be the
  // directory of the file.
  bool disk_test = false;
};

// The words both faces say for a problem ("HEX file checksum error"), the
// screen's own; nullptr for the problems the screen leaves unsaid: the user's
// own No to "Write over", and a scratch directory name in the way of the disk
// test.
const char* file_problem_text(const FileProblem& problem);
