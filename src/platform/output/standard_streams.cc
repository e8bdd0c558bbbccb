#include "platform/output/standard_streams.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

namespace {
bool Filled[3];
}  // namespace

int standard_streams_fill() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free number: fd itself, as every lower one is open.
    int null_fd = open("/dev/null", O_RDWR);
    if (null_fd != fd) {
      if (null_fd >= 0) close(null_fd);
      return -1;
    }
    Filled[fd] = true;
  }
  return 0;
}

bool standard_stream_was_closed(int fd) { return fd >= 0 && fd <= 2 && Filled[fd]; }
