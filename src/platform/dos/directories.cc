#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/dos_internal.h"

int dos_make_dir(const char* name) {
  if (int err = dos_call_start(DosMakeDir)) return dos_fail(err);
  std::string path = dos_resolve(name);
  if (path.empty()) return dos_fail(ENOENT);
  if (mkdir(path.c_str(), 0777) != 0) return dos_fail(errno);
  return 0;
}

int dos_remove_dir(const char* name) {
  if (int err = dos_call_start(DosRemoveDir)) return dos_fail(err);
  std::string path = dos_resolve(name);
  if (path.empty()) return dos_fail(ENOENT);
  if (rmdir(path.c_str()) != 0) return dos_fail(errno);
  return 0;
}

bool dos_exists(const char* name) {
  if (int err = dos_call_start(DosExists)) {
    dos_fail(err);
    return false;
  }
  std::string path = dos_resolve_file(name);
  if (path.empty()) return false;
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return true;
  if (errno != ENOENT && errno != ENOTDIR) dos_fail(errno);
  return false;
}
