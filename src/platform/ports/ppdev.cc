#include "platform/ports/ppdev.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

int ppdev_open(const std::string& node, std::string* why) {
  int fd = open(node.c_str(), O_RDWR | O_CLOEXEC);
  if (fd >= 0) return fd;
  switch (errno) {
    case EACCES:
    case EPERM:
      *why = node + ": permission denied (add yourself to group lp)";
      break;
    case ENOENT:
      *why = node + ": no such device";
      break;
    case ENXIO:
    case ENODEV:
      *why = node + ": no parallel port behind it (load parport_pc)";
      break;
    default:
      *why = node + ": " + strerror(errno);
      break;
  }
  return -1;
}

int ppdev_claim(int fd, const std::string& node, std::string* why) {
  // Exclusive access: without it PPCLAIM would block for as long as another
  // driver (lp) holds the port, and the program would hang in a port write.
  if (ioctl(fd, PPEXCL) < 0 || ioctl(fd, PPCLAIM) < 0) {
    if (errno == EBUSY) {
      *why = node + " is busy: another driver (lp) holds it";
    } else {
      *why = node + ": cannot claim the port: " + strerror(errno);
    }
    return -1;
  }
  return 0;
}

void ppdev_write_data(int fd, std::uint8_t value) {
  unsigned char v = value;
  ioctl(fd, PPWDATA, &v);
}

std::uint8_t ppdev_read_status(int fd) {
  unsigned char v = 0xFF;
  if (ioctl(fd, PPRSTATUS, &v) < 0) return 0xFF;
  return v;
}

void ppdev_close(int fd, bool claimed) {
  if (fd < 0) return;
  if (claimed) ioctl(fd, PPRELEASE);
  close(fd);
}

void ppdev_emergency_write(int fd, std::uint8_t value) {
  unsigned char v = value;
  ioctl(fd, PPWDATA, &v);
}
