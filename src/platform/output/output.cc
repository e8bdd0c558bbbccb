#include "platform/output/output.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/box/box_power.h"

namespace {

constexpr std::size_t KeptMax = 256 * 1024;
constexpr int EmergencyWaitMs = 200;

// How a descriptor is written without blocking.
enum class Way {
  Unknown,   // not looked at yet
  Direct,    // a regular file or block device, or already non-blocking
  Socket,    // send(MSG_DONTWAIT)
  Reopened,  // a terminal or pipe: a second open of it, with O_NONBLOCK
  KeepAll,   // no way found: everything waits until the box is off
};

struct Channel {
  int fd = -1;
  Way way = Way::Unknown;
  // The second open of a terminal or pipe. O_NONBLOCK belongs to the open
  // file, not the descriptor: set on fd itself, it would reach the shell
  // that shares the terminal, and stay after a crash.
  int nonblocking_fd = -1;
  std::string kept;
  // For a signal handler: whether the last byte that reached fd left a line
  // open, and whether kept is being changed (then it is not to be read).
  volatile std::sig_atomic_t line_open = 0;
  volatile std::sig_atomic_t changing = 0;
};

// Standard error, the terminal and the bell's standard output.
Channel Channels[4];

void look_at(Channel& c) {
  struct stat st {};
  if (fstat(c.fd, &st) != 0) {
    c.way = Way::KeepAll;
  } else if (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)) {
    c.way = Way::Direct;
  } else if (S_ISSOCK(st.st_mode)) {
    c.way = Way::Socket;
  } else {
    std::string self = "/proc/self/fd/" + std::to_string(c.fd);
    c.nonblocking_fd = open(self.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (c.nonblocking_fd >= 0) {
      c.way = Way::Reopened;
    } else {
      int flags = fcntl(c.fd, F_GETFL);
      c.way = flags >= 0 && (flags & O_NONBLOCK) ? Way::Direct : Way::KeepAll;
    }
  }
}

Channel* channel_for(int fd) {
  Channel* free_one = nullptr;
  for (Channel& c : Channels) {
    if (c.fd == fd) return &c;
    if (c.fd < 0 && !free_one) free_one = &c;
  }
  if (!free_one) return nullptr;
  free_one->fd = fd;
  free_one->way = Way::Unknown;
  box_power_when_off(BoxOffStep::Output, output_catch_up);
  return free_one;
}

// What the descriptor takes at once: the bytes written, 0 when it takes
// none now (full, stopped, interrupted), -1 on an error.
ssize_t write_now(const Channel& c, const char* p, std::size_t n) {
  ssize_t k = 0;
  switch (c.way) {
    case Way::Direct: k = write(c.fd, p, n); break;
    case Way::Socket: k = send(c.fd, p, n, MSG_DONTWAIT); break;
    case Way::Reopened: k = write(c.nonblocking_fd, p, n); break;
    default: return 0;
  }
  // EINTR too: a background write that raised SIGTTOU would only raise it
  // again, and the stop waits until the box is off.
  if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
  return k;
}

void note_written(int fd, const char* p, ssize_t k) {
  if (k <= 0) return;
  for (Channel& c : Channels)
    if (c.fd == fd) c.line_open = p[k - 1] != '\n';
}

// Waits for fd as write(2) does (the box is off). False on an error.
bool write_all(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t k = write(fd, p, n);
    if (k < 0 && errno == EINTR) continue;
    if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd w = {fd, POLLOUT, 0};
      poll(&w, 1, -1);
      continue;
    }
    if (k <= 0) return false;
    note_written(fd, p, k);
    p += k;
    n -= static_cast<std::size_t>(k);
  }
  return true;
}

bool write_kept(Channel& c) {
  bool ok = write_all(c.fd, c.kept.data(), c.kept.size());
  c.changing = 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  c.kept.clear();
  std::atomic_signal_fence(std::memory_order_seq_cst);
  c.changing = 0;
  return ok;
}

}  // namespace

bool output_write(int fd, const char* text, std::size_t n) {
  Channel* c = channel_for(fd);
  if (!box_power_on()) {
    bool ok = !c || write_kept(*c);
    return write_all(fd, text, n) && ok;
  }
  if (!c) return false;
  if (c->way == Way::Unknown) look_at(*c);
  c->changing = 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (!c->kept.empty()) {
    ssize_t k = write_now(*c, c->kept.data(), c->kept.size());
    note_written(fd, c->kept.data(), k);
    if (k < 0) c->kept.clear();
    if (k > 0) c->kept.erase(0, static_cast<std::size_t>(k));
  }
  bool ok = true;
  if (c->kept.empty()) {
    ssize_t k = write_now(*c, text, n);
    note_written(fd, text, k);
    ok = k >= 0;
    if (ok) {
      text += k;
      n -= static_cast<std::size_t>(k);
    }
  }
  if (ok && n > 0) {
    ok = c->kept.size() + n <= KeptMax;
    if (ok) c->kept.append(text, n);
  }
  std::atomic_signal_fence(std::memory_order_seq_cst);
  c->changing = 0;
  return ok;
}

bool output_printf(int fd, const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return output_write(fd, text.data(), text.size());
}

void output_prepare(int fd) {
  Channel* c = channel_for(fd);
  if (c && c->way == Way::Unknown) look_at(*c);
}

void output_catch_up() {
  for (Channel& c : Channels)
    if (c.fd >= 0 && !c.kept.empty()) write_kept(c);
}

void output_forget(int fd) {
  for (Channel& c : Channels) {
    if (c.fd != fd) continue;
    if (c.nonblocking_fd >= 0) close(c.nonblocking_fd);
    c = Channel{};
  }
}

void output_emergency_catch_up(int fd) {
  for (Channel& c : Channels) {
    if (c.fd != fd) continue;
    if (!c.changing && !c.kept.empty()) {
      output_emergency_write(fd, c.kept.data(), c.kept.size());
    } else if (c.line_open) {
      output_emergency_write(fd, "\n", 1);
    }
    return;
  }
}

void output_emergency_write(int fd, const char* text, std::size_t n) {
  int target = fd;
  for (const Channel& c : Channels)
    if (c.fd == fd && c.way == Way::Reopened) target = c.nonblocking_fd;
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  while (n > 0) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    long long left = EmergencyWaitMs - ((now.tv_sec - start.tv_sec) * 1000LL +
                                        (now.tv_nsec - start.tv_nsec) / 1000000);
    if (left <= 0) return;
    pollfd w = {target, POLLOUT, 0};
    if (poll(&w, 1, static_cast<int>(left)) <= 0) continue;
    ssize_t k = write(target, text, n);
    if (k < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (k <= 0) return;
    text += k;
    n -= static_cast<std::size_t>(k);
  }
}
