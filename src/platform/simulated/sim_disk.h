#pragma once
#include <memory>

#include "sim/disk.h"

// The simulated box's disk on Linux.
//
// A chip file is taken with an exclusive lock (flock) on PATH.lock beside
// it, held while the box lives, so that a second process (or a second box)
// on the same file is refused instead of both writing it; the kernel drops
// the lock of a process however it ends. The lock file is removed when the
// box lets go. Only regular files are used: a FIFO or a device named as the
// chip file or the log is refused before it is opened, and every open is
// non-blocking as well, so no open can wait for a writer. A write past the
// file size limit fails with EFBIG instead of ending the program by SIGXFSZ.
std::unique_ptr<SimDisk> sim_posix_disk();
