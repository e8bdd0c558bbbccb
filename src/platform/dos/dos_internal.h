#pragma once
#include <string>

#include "platform/dos/dos.h"
#include "platform/dos/dos_test_hooks.h"

// Shared by the files of the DOS layer only.

// Records err as the call's failure, passes a device-level error to the
// critical-error hook, and returns -1 for the caller to hand on.
int dos_fail(int err);
// The same for an error that went through the hook already.
int dos_fail_again(int err);
// Every call starts here: runs the test hook, then takes the errno injected
// for this kind of call, once, or 0.
int dos_take_injected(DosCall call);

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
