#pragma once
#include <memory>
#include <string>

#include "platform/box/box_definition.h"
#include "platform/box/lpt_backend.h"

// A box on GPIO lines through the Linux GPIO character device, v2 interface
// (/dev/gpiochipN, linux/gpio.h).
//
// The box's lines are one line request, made the first time the port is
// used, never before: the outputs as outputs with the box's off state as
// their values from the moment the kernel hands them over, the inputs as
// inputs. Each write of the data register is one GPIO_V2_LINE_SET_VALUES
// ioctl, each read of the status register one GPIO_V2_LINE_GET_VALUES: the
// link's delays are minimums on this backend as on any other. The request
// is released when the backend goes, after the port layer has switched the
// box off; the lines are then the kernel's, kept as they were or returned to
// inputs as the chip's driver does, so a box must fall to off by itself (pull
// resistors) when nothing drives it.

// The system calls the backend makes; tests put a double of the kernel here.
struct GpioCalls {
  int (*open)(const char* path, int flags);
  int (*ioctl)(int fd, unsigned long request, void* arg);
  int (*close)(int fd);
};
extern const GpioCalls RealGpioCalls;
// The calls in use: RealGpioCalls unless a test chose others.
extern const GpioCalls* ActiveGpioCalls;

// The backend for chip (a /dev/gpiochipN path) driving box. A box whose
// lines are not GPIO lines is refused at once: the result is then a backend
// with nothing attached that says why.
std::unique_ptr<LptBackend> gpio_backend(const std::string& chip, const BoxDefinition& box);
