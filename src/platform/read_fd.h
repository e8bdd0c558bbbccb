#pragma once

#include <errno.h>
#include <unistd.h>

#include <cstddef>
#include <string>

// Reads fd from where it stands to its end into *text, or until *text holds
// more than limit bytes (a caller that minds says "too large" by the size),
// reading again after EINTR. 0, or the errno of the read that failed.
inline int read_fd_text(int fd, std::size_t limit, std::string* text) {
  text->clear();
  char buffer[4096];
  while (text->size() <= limit) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    text->append(buffer, static_cast<std::size_t>(n));
  }
  return 0;
}
