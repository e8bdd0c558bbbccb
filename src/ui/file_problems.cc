#include "ui/file_problems.h"

#include "model/device_image.h"
#include "platform/dos/dos.h"
#include "ui/message_box.h"

FileProblemBox file_problem_box(const FileProblem& problem) {
  int corner = 10;
  if (problem.kind == FileError::HexChecksum) corner = 20;
  if (problem.kind == FileError::WrongExtension) corner = 11;
  return {file_problem_text(problem), corner, corner};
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
