#include "cli/commands/cli_file_messages.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/commands/cli_json.h"
#include "platform/dos/dos.h"

// Why a file could not be opened for reading, in the terms a user acts on.
static std::string open_reason(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR: return "no such file";
    case EISDIR: return "a directory";
    case ESPIPE: return "not a regular file";
    case EACCES:
    case EPERM: return "no permission";
    default: break;
  }
  int code = dos_critical_code(err);
  return code >= 0 ? dos_critical_text(code) : std::strerror(err);
}

std::string cli_file_message(const FileProblem& problem) {
  switch (problem.kind) {
    case FileError::Open: return "Can't open file: " + open_reason(problem.error);
    case FileError::NothingToSave: return "Nothing to save (the chip reads erased throughout)";
    case FileError::Exists: return "File exists, not written over (--force writes over it)";
    case FileError::ScratchInTheWay:
      return "tqwzvo3 in the current directory is in the way of the disk test, file not saved";
    default: break;
  }
  const char* text = file_problem_text(problem);
  std::string message = text != nullptr ? text : "File problem";
  if (problem.disk_test) return "the disk test in the current directory failed: " + message;
  return message;
}

void print_file_problem(const std::string& file, const FileProblem& problem) {
  const std::string text = file + ": " + cli_file_message(problem);
  std::fprintf(stderr, "pic8prog: %s\n", text.c_str());
  cli_json_message("error", text);
}
