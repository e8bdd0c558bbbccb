#include "platform/terminal/line_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/terminal/key_parser.h"

namespace {

volatile std::sig_atomic_t Open = 0;
struct termios Saved;
// A file description of its own for the output, non-blocking, so that the
// shell's standard output keeps its flags.
int OutFd = -1;
KeyParser Parser;
long long LastByteMs = 0;

long long now_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

int line_terminal_open(std::string* why) {
  if (Open) return 0;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO) || tcgetattr(STDIN_FILENO, &Saved) != 0) {
    *why = "standard input and output are not a terminal";
    return -1;
  }
  const char* name = ttyname(STDOUT_FILENO);
  OutFd = name ? open(name, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) : -1;
  struct termios raw = Saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  // A read never waits: poll(2) does the waiting, with its timeout.
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  Open = 1;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &raw);
  Parser = KeyParser{};
  return 0;
}

void line_terminal_close() {
  if (!Open) return;
  Open = 0;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &Saved);
  if (OutFd >= 0) close(OutFd);
  OutFd = -1;
}

void line_terminal_emergency_restore() {
  if (!Open) return;
  Open = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &Saved);
}

long long line_terminal_now_ms() { return now_ms(); }

KeyCode line_terminal_key(int timeout_ms) {
  KeyCode key = 0;
  long long deadline = now_ms() + timeout_ms;
  while (!key_parser_take(&Parser, &key)) {
    long long now = now_ms();
    if (key_parser_pending(&Parser) && now - LastByteMs >= EscTimeoutMs) {
      key_parser_timeout(&Parser);
      continue;
    }
    if (now >= deadline && !key_parser_pending(&Parser)) return 0;
    long long wait = key_parser_pending(&Parser) ? LastByteMs + EscTimeoutMs - now : deadline - now;
    pollfd fd = {STDIN_FILENO, POLLIN, 0};
    int n = poll(&fd, 1, static_cast<int>(wait < 0 ? 0 : wait));
    if (n < 0 && errno != EINTR && errno != EAGAIN) return LineTerminalLost;
    if (n <= 0) continue;
    if (fd.revents & POLLIN) {
      unsigned char bytes[16];
      ssize_t got = read(STDIN_FILENO, bytes, sizeof bytes);
      // Data was there: nothing to read now is the end of the line (a hang-up).
      if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) return LineTerminalLost;
      for (ssize_t i = 0; i < got; ++i) key_parser_feed(&Parser, bytes[i]);
      LastByteMs = now_ms();
    } else if (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) {
      return LineTerminalLost;
    }
  }
  return key;
}

void line_terminal_write(const std::string& text, bool may_wait) {
  int fd = OutFd >= 0 ? OutFd : STDOUT_FILENO;
  std::size_t done = 0;
  while (done < text.size()) {
    if (OutFd < 0 && !may_wait) {
      // Only the shared descriptor: write only what poll says fits.
      pollfd p = {fd, POLLOUT, 0};
      if (poll(&p, 1, 0) != 1 || !(p.revents & POLLOUT)) return;
    }
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN && may_wait) {
      pollfd p = {fd, POLLOUT, 0};
      poll(&p, 1, -1);
      continue;
    }
    return;
  }
}
