#include "platform/ports/direct_io.h"

#if defined(__x86_64__) || defined(__i386__)
#include <errno.h>
#include <string.h>
#include <sys/io.h>

// The data, status and control registers; the control register is never
// written, but ioperm grants in ranges.
constexpr unsigned long LptSpan = 3;

int direct_io_open(std::uint16_t base, std::string* why) {
  if (ioperm(base, LptSpan, 1) == 0) return 0;
  if (errno == EPERM) {
    *why = "io: direct port access needs root (use /dev/parportN instead)";
  } else {
    *why = std::string("io: ") + strerror(errno);
  }
  return -1;
}

// sys/io.h takes the value first.
void direct_io_write(std::uint16_t port, std::uint8_t value) { outb(value, port); }

std::uint8_t direct_io_read(std::uint16_t port) { return inb(port); }

void direct_io_close(std::uint16_t base) { ioperm(base, LptSpan, 0); }

#else

int direct_io_open(std::uint16_t, std::string* why) {
  *why = "io: direct port access exists only on x86 (use /dev/parportN)";
  return -1;
}
void direct_io_write(std::uint16_t, std::uint8_t) {}
std::uint8_t direct_io_read(std::uint16_t) { return 0xFF; }
void direct_io_close(std::uint16_t) {}

#endif
