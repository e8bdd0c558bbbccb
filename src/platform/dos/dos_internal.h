#pragma once
#include <string>

#include "platform/dos/dos.h"
#include "platform/dos/dos_calls.h"

// Shared by the files of the DOS layer only.

// Records err as the call's failure, passes a device-level error to the
// critical-error hook, and returns -1 for the caller to hand on.
int dos_fail(int err);
// The same for an error that went through the hook already.
int dos_fail_again(int err);
// Every call starts here: 0, or an errno to fail with as if the system had
// reported it. Only the tests watch the calls (dos_test_hooks.cc: injected
// faults, a slow medium, a signal at a given call); in the program the watch
// is null and every call goes on.
using DosCallWatch = int (*)(DosCall call);
extern DosCallWatch ActiveDosCallWatch;
inline int dos_call_start(DosCall call) {
  return ActiveDosCallWatch != nullptr ? ActiveDosCallWatch(call) : 0;
}

// The drives: [1] is A:, [3] C:, up to S:. A drive with an empty root does
// not exist. Made on the first call that needs them (DrivesReady).
struct DriveState {
  std::string root;  // empty: no such drive
  std::string dir;   // absolute, normalised, within root
};
constexpr int LastDrive = 19;  // S:
extern DriveState Drives[LastDrive + 1];
extern int CurrentDrive;
extern bool DrivesReady;

// The absolute path a name stands for (see dos.h), or empty when it names a
// drive that does not exist.
std::string dos_resolve(const char* name);
// dos_resolve for a file name: its last component matched without regard
// to case (see dos_match_case).
std::string dos_resolve_file(const char* name);
// The path with "." and ".." folded and repeated slashes removed, lexically.
std::string dos_normal_path(const std::string& path);
// True when path is root or lies below it.
bool dos_path_within(const std::string& path, const std::string& root);
// The root of the drive that is current.
std::string dos_current_root();
