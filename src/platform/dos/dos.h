#pragma once
#include <cstdint>

// DOS services on Linux: drives (C: is /, D: onward the mounted removable
// media), a current directory per drive, directory search, directories and
// files, and the critical-error hook.

// Drive numbers: 1 = A, 2 = B, 3 = C, ...
int dos_get_drive();
// 0 on success, -1 when the drive does not exist (the current drive is kept).
int dos_set_drive(int drive);

// Called synchronously inside a failing file or directory call with the DOS
// critical-error code (0 write-protected, 2 not ready, 12 general failure).
using CriticalHook = void (*)(int code);
void dos_set_critical_hook(CriticalHook hook);

// Character 7 to standard output: the console bell.
void dos_bell();
