#include "platform/ports/trace.h"

#include "platform/ports/clock.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <cstddef>

namespace {

constexpr int LineMax = 48;
constexpr std::size_t BufferSize = 1 << 16;

int TraceFd = -1;
std::uint64_t TraceStartNs = 0;
char Buffer[BufferSize];
// Only whole lines are counted, so a signal handler that interrupts a line
// being formatted writes out what came before it and nothing torn.
volatile sig_atomic_t BufferedBytes = 0;

void write_all(const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t k = write(TraceFd, p, n);
    if (k < 0) {
      if (errno == EINTR) continue;
      return;  // a full disk loses the trace, not the programming run
    }
    p += k;
    n -= static_cast<std::size_t>(k);
  }
}

// Async-signal-safe: plain arithmetic into the caller's buffer.
int format_line(char* out, std::uint64_t t_ns, bool out_access, std::uint16_t port,
                std::uint8_t value) {
  static const char Hex[] = "0123456789abcdef";
  static const char HexUpper[] = "0123456789ABCDEF";
  std::uint64_t us = t_ns >= TraceStartNs ? (t_ns - TraceStartNs) / 1000 : 0;
  char digits[24];
  int nd = 0;
  do {
    digits[nd++] = static_cast<char>('0' + us % 10);
    us /= 10;
  } while (us > 0);
  int n = 0;
  while (nd > 0) out[n++] = digits[--nd];
  const char* word = out_access ? " out " : " in ";
  while (*word) out[n++] = *word++;
  bool started = false;
  for (int shift = 12; shift >= 0; shift -= 4) {
    int d = (port >> shift) & 0xF;
    if (d != 0 || started || shift == 0) {
      out[n++] = Hex[d];
      started = true;
    }
  }
  out[n++] = ' ';
  out[n++] = HexUpper[value >> 4];
  out[n++] = HexUpper[value & 0xF];
  out[n++] = '\n';
  return n;
}

void flush_buffer() {
  // Blocked signals keep the handler from writing these lines a second time.
  sigset_t all, old;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &old);
  write_all(Buffer, static_cast<std::size_t>(BufferedBytes));
  BufferedBytes = 0;
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace

int trace_open(const std::string& path, std::string* error) {
  trace_close();
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (error) *error = path + ": " + strerror(errno);
    return -1;
  }
  TraceFd = fd;
  TraceStartNs = clock_now_ns();
  BufferedBytes = 0;
  return 0;
}

bool trace_active() { return TraceFd >= 0; }

void trace_access(std::uint64_t t_ns, bool out, std::uint16_t port, std::uint8_t value) {
  if (TraceFd < 0) return;
  if (static_cast<std::size_t>(BufferedBytes) + LineMax > BufferSize) flush_buffer();
  int n = format_line(Buffer + BufferedBytes, t_ns, out, port, value);
  BufferedBytes = BufferedBytes + n;
}

void trace_close() {
  if (TraceFd < 0) return;
  flush_buffer();
  close(TraceFd);
  TraceFd = -1;
}

void trace_emergency(std::uint64_t t_ns, bool out, std::uint16_t port, std::uint8_t value) {
  if (TraceFd < 0) return;
  write_all(Buffer, static_cast<std::size_t>(BufferedBytes));
  BufferedBytes = 0;
  char line[LineMax];
  int n = format_line(line, t_ns, out, port, value);
  write_all(line, static_cast<std::size_t>(n));
}
