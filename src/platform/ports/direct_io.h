#pragma once
#include <cstdint>
#include <string>

// A parallel port by direct port I/O (ioperm): x86 only, and root only.

// 0, or -1 with a reason a user can act on in *why.
int direct_io_open(std::uint16_t base, std::string* why);
void direct_io_write(std::uint16_t port, std::uint8_t value);
std::uint8_t direct_io_read(std::uint16_t port);
void direct_io_close(std::uint16_t base);
