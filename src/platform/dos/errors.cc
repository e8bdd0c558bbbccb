#include <cerrno>

#include "platform/dos/dos_internal.h"

static CriticalHook Hook = nullptr;
static int LastError = 0;
DosCallWatch ActiveDosCallWatch = nullptr;

void dos_set_critical_hook(CriticalHook hook) { Hook = hook; }

// The DOS codes a critical-error handler sees for the failures of a device,
// as opposed to the failures of a name or a permission.
int dos_critical_code(int err) {
  switch (err) {
    case EROFS: return 0;  // write-protected
    case ENOMEDIUM:
    case ENXIO:
    case ENODEV: return 2;  // drive not ready
    case EIO: return 12;    // general failure
    default: return -1;
  }
}

const char* dos_critical_text(int code) {
  switch (code) {
    case 0: return "Disk is write protected";
    case 2: return "Disk drive is not ready";
    case 4: return "Disk CRC error";
    case 8: return "Disk sector not found";
    default: return "Disk error";
  }
}

DosSaveProblem dos_save_problem_of(int err) {
  if (dos_critical_code(err) >= 0) return DosSaveDeviceFault;
  switch (err) {
    case 0: return DosSaveOk;
    case ENOENT:
    case ENOTDIR: return DosSaveNoDirectory;
    case EACCES:
    case EPERM: return DosSaveNoPermission;
    case EISDIR: return DosSaveNotRegular;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return DosSaveDiskFull;
    default: return DosSaveFailed;
  }
}

int dos_fail(int err) {
  LastError = err;
  int code = dos_critical_code(err);
  if (code >= 0 && Hook != nullptr) Hook(code);
  errno = err;
  return -1;
}

int dos_fail_again(int err) {
  LastError = err;
  errno = err;
  return -1;
}

int dos_last_error() { return LastError; }
