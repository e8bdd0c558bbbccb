#include "platform/ports/trace.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstddef>
#include <string>

#include "platform/box/box_power.h"
#include "platform/timing/clock.h"

namespace {

constexpr int LineMax = 48;
constexpr std::size_t BufferSize = 1 << 16;
// How long a pipe, terminal or socket may take no bytes (trace_open).
int StalledReaderMs = TraceStalledReaderMs;
// The signal handler waits less: the process is ending, and a second box may
// still be waiting for its 0xFF.
constexpr int StalledReaderEmergencyMs = 200;
// Stands for "the reader does not keep up"; no write sets it.
constexpr int StalledReader = ETIMEDOUT;

int TraceFd = -1;
std::string TracePath;
// Regular files take a whole buffer in one write; anything else gets chunks
// of PIPE_BUF after a bounded wait until it can take them.
bool TraceIsFile = true;
// Bytes of whole lines written so far: where the file is cut back to when a
// write fails half way through a line.
off_t WrittenBytes = 0;
// The errno of the write that stopped the trace; 0 while it runs.
volatile sig_atomic_t StopErrno = 0;
bool NoticeGiven = false;
std::uint64_t TraceStartNs = 0;
char Buffer[BufferSize];
// Only whole lines are counted, so a signal handler that interrupts a line
// being formatted writes out what came before it and nothing torn.
volatile sig_atomic_t BufferedBytes = 0;
// Lines a pipe or terminal could not take while a box was on: nothing done
// with the box on may wait for a reader (a programming pulse would grow by
// the wait). They go out first at the next flush with every box off.
std::string Deferred;
// More than this deferred stops the trace: its reader does not keep up.
constexpr std::size_t DeferredLimit = 32u << 20;

// Waits, bounded, until a pipe or terminal can take PIPE_BUF bytes without
// blocking. Async-signal-safe.
bool wait_writable(int timeout_ms) {
  pollfd p = {TraceFd, POLLOUT, 0};
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    long long left = timeout_ms - ((now.tv_sec - start.tv_sec) * 1000LL +
                                   (now.tv_nsec - start.tv_nsec) / 1000000);
    if (left <= 0) return false;
    int n = poll(&p, 1, static_cast<int>(left));
    if (n > 0) return true;  // writable, or an error that the write will report
    if (n < 0 && errno != EINTR) return true;
  }
}

// Writes n bytes, all of them whole lines; 0, or the errno of the write that
// failed, with the file cut back to its last whole line (a pipe cannot be
// cut, and its reader is gone or stalled anyway). Async-signal-safe.
int write_lines(const char* p, std::size_t n, int timeout_ms) {
  std::size_t done = 0;
  int err = 0;
  while (done < n) {
    std::size_t chunk = n - done;
    if (!TraceIsFile) {
      if (!wait_writable(timeout_ms)) {
        err = StalledReader;
        break;
      }
      if (chunk > PIPE_BUF) chunk = PIPE_BUF;
    }
    ssize_t k = write(TraceFd, p + done, chunk);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) {
      err = k < 0 ? errno : EIO;
      break;
    }
    done += static_cast<std::size_t>(k);
  }
  std::size_t whole = done;
  while (whole > 0 && p[whole - 1] != '\n') --whole;
  if (whole < done && ftruncate(TraceFd, WrittenBytes + static_cast<off_t>(whole)) != 0) {
    // Not a regular file: nothing to cut back.
  }
  WrittenBytes += static_cast<off_t>(whole);
  return err;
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

// The signal a failed write raised, if any: the kernel sends SIGPIPE with
// EPIPE and SIGXFSZ with EFBIG.
int signal_of(int err) {
  if (err == EPIPE) return SIGPIPE;
  if (err == EFBIG) return SIGXFSZ;
  return 0;
}

void stop_trace(int err) {
  StopErrno = err;
  Deferred.clear();
  close(TraceFd);
  TraceFd = -1;
}

// While a box is on: hands a pipe or terminal what it takes at once, and
// keeps the rest in Deferred. A regular file takes its writes from the page
// cache and is written as always.
void flush_without_waiting() {
  std::size_t n = static_cast<std::size_t>(BufferedBytes);
  std::size_t done = 0;
  if (Deferred.empty()) {
    pollfd p = {TraceFd, POLLOUT, 0};
    while (done < n && poll(&p, 1, 0) == 1 && (p.revents & POLLOUT) != 0) {
      std::size_t chunk = n - done < PIPE_BUF ? n - done : PIPE_BUF;
      // At most PIPE_BUF to a writable pipe: the write does not block.
      ssize_t k = write(TraceFd, Buffer + done, chunk);
      if (k <= 0) break;  // an error is met again, and said, by the next flush
      done += static_cast<std::size_t>(k);
    }
    std::size_t whole = done;
    while (whole > 0 && Buffer[whole - 1] != '\n') --whole;
    WrittenBytes += static_cast<off_t>(whole);
  }
  Deferred.append(Buffer + done, n - done);
  BufferedBytes = 0;
}

void flush_buffer() {
  if (TraceFd < 0 || (BufferedBytes == 0 && Deferred.empty())) return;
  if (!TraceIsFile && box_power_on()) {
    flush_without_waiting();
    if (Deferred.size() > DeferredLimit) stop_trace(StalledReader);
    return;
  }
  // Blocked signals keep the handler from writing these lines a second
  // time, and hold back the SIGPIPE or SIGXFSZ that a failed write raises:
  // caught by the exit guard, either would end the program.
  sigset_t all, old, pending_before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &old);
  sigpending(&pending_before);
  int err = 0;
  if (!Deferred.empty()) {
    err = write_lines(Deferred.data(), Deferred.size(), StalledReaderMs);
    Deferred.clear();
  }
  if (err == 0) err = write_lines(Buffer, static_cast<std::size_t>(BufferedBytes), StalledReaderMs);
  BufferedBytes = 0;
  int sig = signal_of(err);
  // Taken back only when this write raised it, not when one was already
  // waiting for the program.
  if (sig != 0 && sigismember(&pending_before, sig) != 1) {
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, sig);
    timespec no_wait{};
    while (sigtimedwait(&one, nullptr, &no_wait) < 0 && errno == EINTR) {
    }
  }
  if (err != 0) stop_trace(err);
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace

int trace_open(const std::string& path, std::string* error, int stalled_reader_ms) {
  trace_close();
  // Without O_NONBLOCK, opening a FIFO waits for a reader, for ever if none
  // comes. With it, a FIFO without a reader is refused at once (ENXIO); one
  // with a reader is then written with blocking writes, as any other trace.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0644);
  if (fd < 0) {
    const char* why =
        errno == ENXIO ? "a FIFO without a reader, so no trace is written" : strerror(errno);
    if (error) *error = path + ": " + why;
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  struct stat st {};
  TraceIsFile = fstat(fd, &st) != 0 || S_ISREG(st.st_mode);
  TraceFd = fd;
  TracePath = path;
  StalledReaderMs = stalled_reader_ms;
  WrittenBytes = 0;
  StopErrno = 0;
  NoticeGiven = false;
  TraceStartNs = clock_now_ns();
  BufferedBytes = 0;
  Deferred.clear();
  return 0;
}

bool trace_active() { return TraceFd >= 0; }

void trace_access(std::uint64_t t_ns, bool out, std::uint16_t port, std::uint8_t value) {
  if (TraceFd < 0) return;
  if (static_cast<std::size_t>(BufferedBytes) + LineMax > BufferSize) {
    flush_buffer();
    if (TraceFd < 0) return;
  }
  int n = format_line(Buffer + BufferedBytes, t_ns, out, port, value);
  BufferedBytes = BufferedBytes + n;
}

void trace_comment(const std::string& text) {
  if (TraceFd < 0) return;
  std::string line = "# " + text.substr(0, 200) + "\n";
  if (static_cast<std::size_t>(BufferedBytes) + line.size() > BufferSize) {
    flush_buffer();
    if (TraceFd < 0) return;
  }
  line.copy(Buffer + BufferedBytes, line.size());
  BufferedBytes = BufferedBytes + static_cast<int>(line.size());
}

void trace_flush() { flush_buffer(); }

// A closed trace has nothing more to tell.
void trace_close() {
  flush_buffer();
  if (TraceFd >= 0) close(TraceFd);
  TraceFd = -1;
  StopErrno = 0;
}

std::string trace_take_notice() {
  flush_buffer();
  if (StopErrno == 0 || NoticeGiven) return "";
  NoticeGiven = true;
  const char* reason =
      StopErrno == StalledReader ? "the reader does not keep up" : strerror(StopErrno);
  return "Trace stopped: " + TracePath + ": " + reason;
}

void trace_emergency(std::uint64_t t_ns, bool out, std::uint16_t port, std::uint8_t value) {
  if (TraceFd < 0 || StopErrno != 0) return;
  int err = write_lines(Buffer, static_cast<std::size_t>(BufferedBytes), StalledReaderEmergencyMs);
  BufferedBytes = 0;
  if (err == 0) {
    char line[LineMax];
    int n = format_line(line, t_ns, out, port, value);
    err = write_lines(line, static_cast<std::size_t>(n), StalledReaderEmergencyMs);
  }
  // The fd stays open: closing it here could race with the program's own
  // use of it, and the process is about to end.
  if (err != 0) StopErrno = err;
}
