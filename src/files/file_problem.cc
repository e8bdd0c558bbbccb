#include "files/file_problem.h"

#include "platform/dos/dos.h"

const char* file_problem_text(const FileProblem& problem) {
  switch (problem.kind) {
    case FileError::None: break;
    case FileError::HexChecksum: return "HEX file checksum error";
    case FileError::HexAddress: return "Invalid .HEX file. Load address > 800h";
    case FileError::HexNoData: return "Invalid .HEX file. No data records";
    case FileError::ObjBadWord: return "Invalid .OBJ file";
    case FileError::WrongExtension: return "File must be .HEX or .OBJ";
    case FileError::Open: return "Can't open file";
    case FileError::Read: return "Can't read file";
    case FileError::NothingToSave: return "Nothing to save";
    case FileError::ScratchInTheWay:
    case FileError::Exists: break;
    case FileError::NoDirectory: return "No such directory";
    case FileError::NoPermission: return "No permission in directory";
    case FileError::NotRegular: return "Not a regular file";
    case FileError::ReadOnly: return "File is read only";
    case FileError::DiskFull: return "Disk full, file not saved";
    case FileError::WriteFailed: return "Write failed, file not saved";
    case FileError::DeviceFault: return dos_critical_text(dos_critical_code(problem.error));
  }
  return nullptr;
}
