/*
 * Turns a file problem into words and a box position, and decides whether that box appears at all.
 * The mapping has no side effects; the display function first settles any pending device fault,
 * then asks the mapping for the box, so at most one message reaches the user.
 */
#include "ui/file_problems.h"

#include "model/device_image.h"
#include "platform/dos/dos.h"
#include "ui/message_box.h"

FileProblemBox file_problem_box(const FileProblem& problem) {
  // There is no default case: a kind added without its own line drops to the null text at the end.
  switch (problem.kind) {
    case FileError::None: break;
    case FileError::HexChecksum: return {"HEX file checksum error", 20, 20};
    case FileError::HexAddress: return {"Invalid .HEX file. Load address > 800h", 10, 10};
    case FileError::HexNoData: return {"Invalid .HEX file. No data records", 10, 10};
    case FileError::ObjBadWord: return {"Invalid .OBJ file", 10, 10};
    case FileError::WrongExtension: return {"File must be .HEX or .OBJ", 11, 11};
    case FileError::Open: return {"Can't open file", 10, 10};
    case FileError::Read: return {"Can't read file", 10, 10};
    case FileError::NothingToSave: return {"Nothing to save", 10, 10};
    case FileError::ScratchInTheWay:
    case FileError::Exists: break;
    case FileError::NoDirectory: return {"No such directory", 10, 10};
    case FileError::NoPermission: return {"No permission in directory", 10, 10};
    case FileError::NotRegular: return {"Not a regular file", 10, 10};
    case FileError::ReadOnly: return {"File is read only", 10, 10};
    case FileError::DiskFull: return {"Disk full, file not saved", 10, 10};
    case FileError::WriteFailed: return {"Write failed, file not saved", 10, 10};
    case FileError::DeviceFault:
      // Worded from the problem's own error code, so it does not depend on a fault still being
      // pending.
      return {dos_critical_text(dos_critical_code(problem.error)), 10, 10};
  }
  return {nullptr, 10, 10};
}

void show_file_problem(const FileProblem& problem) {
  switch (problem.kind) {
    case FileError::None:
    case FileError::Exists:
      return;  // the user's own answer
    // The save ends without a word, and a device fault met on the way must
    // not surface later under an unrelated failure.
    case FileError::ScratchInTheWay: CriticalErrorPending = 0; return;
    case FileError::Open: CriticalErrorPending = 0; break;
    case FileError::Read:
    case FileError::NoDirectory:
    case FileError::NoPermission:
    case FileError::NotRegular:
    case FileError::ReadOnly:
    case FileError::DiskFull:
    case FileError::WriteFailed:
    case FileError::DeviceFault:
      // Nonzero means the fault has been shown, and returning here prevents a second box.
      if (disk_error_box(10, 10) != 0) return;
      break;
    default: break;
  }
  // The kinds without text have all returned above, so box.text is not null here. A HexChecksum,
  // for example, comes through default and is shown at 20, 20.
  FileProblemBox box = file_problem_box(problem);
  error_box(box.row, box.col, box.text);
}
