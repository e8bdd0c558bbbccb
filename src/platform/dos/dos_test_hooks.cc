#include "platform/dos/dos_test_hooks.h"

#include <unistd.h>

#include "platform/dos/dos_internal.h"

static int InjectedError = 0;
static DosCall InjectedCall = DosAnyCall;
static DosCallHook CallHook = nullptr;

// The watch on every call: the test's hook first, then the fault injected
// for this kind of call, taken once.
static int watch_call(DosCall call) {
  if (CallHook != nullptr) CallHook(call);
  if (InjectedError == 0) return 0;
  if (InjectedCall != DosAnyCall && InjectedCall != call) return 0;
  int err = InjectedError;
  InjectedError = 0;
  return err;
}

void dos_inject_error(int err, DosCall call) {
  InjectedError = err;
  InjectedCall = call;
  ActiveDosCallWatch = watch_call;
}

void dos_clear_injected_error() { InjectedError = 0; }

void dos_set_call_hook(DosCallHook hook) {
  CallHook = hook;
  ActiveDosCallWatch = watch_call;
}

void dos_use_drive_table(const std::vector<DosDrive>& drives) {
  for (auto& drive : Drives) drive = DriveState{};
  CurrentDrive = 0;
  for (const auto& drive : drives) {
    if (drive.number < 1 || drive.number > LastDrive) continue;
    std::string root = dos_normal_path(drive.root);
    Drives[drive.number] = {root, root};
    if (CurrentDrive == 0) CurrentDrive = drive.number;
  }
  DrivesReady = true;
  if (CurrentDrive != 0 && chdir(Drives[CurrentDrive].dir.c_str()) != 0) {
    // Left as it is: the next call that uses the drive reports the failure.
  }
}

void dos_test_reset() {
  InjectedError = 0;
  CallHook = nullptr;
  ActiveDosCallWatch = nullptr;
  for (auto& drive : Drives) drive = DriveState{};
  CurrentDrive = 0;
  DrivesReady = false;
}
