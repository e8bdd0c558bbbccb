#pragma once
#include <memory>
#include <string>

#include "platform/box/lpt_backend.h"

// A parallel port through the Linux ppdev driver (/dev/parportN).
//
// The node is opened and claimed, exclusively, the first time the port is
// used, not when it is attached: merely starting the program must not take a
// port that it never uses from the printer driver. A port whose open or claim
// failed stays with nothing attached for the run, and its notice says why.

// The system calls the backend makes; tests put a double of the kernel here.
struct PpdevCalls {
  int (*access)(const char* path, int mode);
  int (*open)(const char* path, int flags);
  int (*ioctl)(int fd, unsigned long request, void* arg);
  // F_SETLK and F_GETLK with a struct flock: the lock that tells one
  // pic8prog that another holds the port.
  int (*fcntl)(int fd, int cmd, void* lock);
  int (*close)(int fd);
  // The directory /proc is read under ("" for the running system): where the
  // kernel's parport tree tells why a claim was refused.
  std::string (*system_root)();
};
extern const PpdevCalls RealPpdevCalls;
// The calls in use: RealPpdevCalls unless a test chose others.
extern const PpdevCalls* ActivePpdevCalls;

// Whether the node exists (the default LPT1 and LPT2 are chosen by it).
bool ppdev_node_exists(const std::string& node);

// The ppdev nodes that exist, /dev/parport0 to /dev/parport15, in order.
std::string ppdev_nodes_present();

// The backend for node. A node that does not exist, or one under /dev/usb/
// (a USB printer adapter), is refused at once, without opening it: the result
// is then a backend with nothing attached that says why.
//
// A claimed node carries a POSIX write lock for as long as it is open, so
// that a second pic8prog on the same port can name the first (the kernel
// answers both a printer driver and an exclusive ppdev user with ENXIO).
std::unique_ptr<LptBackend> ppdev_backend(const std::string& node);
