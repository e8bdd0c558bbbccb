#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "platform/terminal/real_terminal.h"
#include "platform/terminal/terminal.h"

// The terminal has gone (the window was closed, the line hung up). That is a
// hang-up whether or not the kernel says so: the SIGHUP path switches the box
// off and restores what it can. Should SIGHUP be ignored, the program still
// ends, through exit() and its handlers, rather than wait on a dead line.
[[noreturn]] static void terminal_lost() {
  raise(SIGHUP);
  video_default_mode();
  std::exit(1);
}

// Reads what the terminal has sent; false when nothing was there. A byte
// gives at most one key, or two after a lone Esc, so no more is read than the
// key queue has room for: what the queue cannot take waits in the terminal's
// own buffer, and a pasted text arrives whole instead of losing its tail.
static bool read_bytes() {
  if (Real.parser.count >= KeyQueueSize - 1) return false;
  unsigned char buffer[KeyQueueSize];
  std::size_t room = static_cast<std::size_t>(KeyQueueSize - 1 - Real.parser.count);
  ssize_t n = read(Real.in_fd, buffer, room);
  if (n > 0) {
    for (ssize_t i = 0; i < n; i++) key_parser_feed(&Real.parser, buffer[i]);
    Real.last_byte_us = monotonic_us();
    return true;
  }
  if (n == 0 || (errno != EINTR && errno != EAGAIN)) terminal_lost();
  return false;
}

static void check_esc_timeout() {
  if (key_parser_pending(&Real.parser) &&
      monotonic_us() - Real.last_byte_us >= EscTimeoutMs * 1000) {
    key_parser_timeout(&Real.parser);
  }
}

// Waits up to timeout_ms (-1: for ever) for bytes from the terminal or a
// resize and takes them in.
static void wait_input(int timeout_ms) {
  pollfd fds[2] = {{Real.in_fd, POLLIN, 0}, {Real.wake_pipe[0], POLLIN, 0}};
  int n = poll(fds, Real.wake_pipe[0] >= 0 ? 2 : 1, timeout_ms);
  if (n < 0) {
    if (errno == EINTR || errno == EAGAIN) return;
    terminal_lost();
  }
  if (n == 0) return;
  if (fds[0].revents & POLLIN) {
    read_bytes();
  } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
    terminal_lost();
  }
}

KeyCode real_read_key() {
  if (!Real.active) terminal_lost();
  real_refresh();
  KeyCode key = 0;
  while (!key_parser_take(&Real.parser, &key)) {
    if (ResizePending) real_refresh();
    int timeout_ms = -1;
    if (key_parser_pending(&Real.parser)) {
      std::int64_t left_us = EscTimeoutMs * 1000 - (monotonic_us() - Real.last_byte_us);
      // Rounded up, so the wait is never shorter than the Esc timeout.
      timeout_ms = left_us > 0 ? static_cast<int>((left_us + 999) / 1000) : 0;
    }
    wait_input(timeout_ms);
    check_esc_timeout();
  }
  return key;
}

bool real_key_waiting() {
  if (!Real.active) return false;
  if (!key_parser_has_key(&Real.parser)) {
    wait_input(0);
    check_esc_timeout();
  }
  return key_parser_has_key(&Real.parser);
}
