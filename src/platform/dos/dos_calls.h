#pragma once

// The kinds of call of the DOS layer, each of which starts with
// dos_call_start (dos_internal.h), and into which a test can inject a fault.
enum DosCall {
  DosAnyCall,
  DosGetDir,
  DosChangeDir,
  DosMakeDir,
  DosRemoveDir,
  DosFindFirst,
  DosFindNext,
  DosExists,
  DosOpenRead,
  DosRead,
  DosCreate,
  DosWrite,
  DosFlush,   // the fsync of a save
  DosRename,  // the rename that puts a save in place
  DosClose,
};
