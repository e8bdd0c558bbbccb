#pragma once
#include <memory>
#include <string>

#include "platform/ports/lpt_backend.h"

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
  int (*close)(int fd);
};
extern const PpdevCalls RealPpdevCalls;
// The calls in use: RealPpdevCalls unless a test chose others.
extern const PpdevCalls* ActivePpdevCalls;

// Whether the node exists (the default LPT1 and LPT2 are chosen by it).
bool ppdev_node_exists(const std::string& node);

// The backend for node. A node that does not exist, or one under /dev/usb/
// (a USB printer adapter), is refused at once, without opening it: the result
// is then a backend with nothing attached that says why.
std::unique_ptr<LptBackend> ppdev_backend(const std::string& node);
