#pragma once
#include <cstdint>
#include <string>

// A parallel port through the Linux ppdev driver (/dev/parportN).

// Opens the node; the fd, or -1 with a reason a user can act on in *why.
int ppdev_open(const std::string& node, std::string* why);
// Claims the port for this program alone; 0, or -1 with the reason in *why.
int ppdev_claim(int fd, const std::string& node, std::string* why);
void ppdev_write_data(int fd, std::uint8_t value);
std::uint8_t ppdev_read_status(int fd);
// Releases a claimed port and closes the node.
void ppdev_close(int fd, bool claimed);
// The data register from a signal handler.
void ppdev_emergency_write(int fd, std::uint8_t value);
