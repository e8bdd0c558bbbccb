#pragma once
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/dos_calls.h"

// Entry points for tests only: made-up drives and injected faults. pic8prog
// does not link them (dos_test_hooks.cc is a library of its own).

struct DosDrive {
  int number;        // 3 = C:
  std::string root;  // an existing directory
};
// Replaces the drives with this table. Each drive's current directory is its
// root; the first drive becomes current.
void dos_use_drive_table(const std::vector<DosDrive>& drives);

// The next call of this kind fails with err, as if the system had reported it.
void dos_inject_error(int err, DosCall call = DosAnyCall);
// Forgets an injected error that no call has taken yet.
void dos_clear_injected_error();
// Runs hook at the start of every call of that kind (before an injected
// error is taken): a slow medium, or a signal arriving at that moment.
// nullptr removes it.
using DosCallHook = void (*)(DosCall call);
void dos_set_call_hook(DosCallHook hook);

// No fault injected, no hook, and the drives found again from the system on
// their next use.
void dos_test_reset();
