#include "platform/simulated/sim_notify.h"

#include <errno.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>

#include <cstdio>

namespace {

long long monotonic_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

std::string sim_notify_problem(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return "notify-fd=" + std::to_string(fd) + ": " + strerror(errno);
  if (!S_ISSOCK(st.st_mode)) return "notify-fd=" + std::to_string(fd) + " is not a socket";
  return "";
}

void sim_notify_and_hold(int fd, std::uint16_t address) {
  char line[8];
  std::snprintf(line, sizeof line, "%03X\n", address & 0xFFF);
  // MSG_NOSIGNAL: a test that went away raises no SIGPIPE, which would end
  // the program; MSG_DONTWAIT: a test that does not read cannot block it.
  if (send(fd, line, 4, MSG_NOSIGNAL | MSG_DONTWAIT) != 4) return;
  long long deadline = monotonic_ms() + SimNotifyHoldMs;
  for (;;) {
    long long left = deadline - monotonic_ms();
    if (left <= 0) return;
    pollfd p = {fd, POLLIN, 0};
    int n = poll(&p, 1, static_cast<int>(left));
    // A signal the program lives on (a resize) leaves the hold as it was.
    if (n < 0 && errno == EINTR) continue;
    return;
  }
}
