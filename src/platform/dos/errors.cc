#include <cerrno>

#include "platform/dos/dos_internal.h"

static CriticalHook Hook = nullptr;
static int LastError = 0;
static int InjectedError = 0;
static DosCall InjectedCall = DosAnyCall;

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

void dos_inject_error(int err, DosCall call) {
  InjectedError = err;
  InjectedCall = call;
}

void dos_clear_injected_error() { InjectedError = 0; }

int dos_take_injected(DosCall call) {
  if (InjectedError == 0) return 0;
  if (InjectedCall != DosAnyCall && InjectedCall != call) return 0;
  int err = InjectedError;
  InjectedError = 0;
  return err;
}
