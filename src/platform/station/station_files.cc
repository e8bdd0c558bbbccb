#include "platform/station/station_files.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/read_fd.h"

namespace {

constexpr int LockWaitSteps = 200;  // of 10 ms
constexpr std::size_t ReadLimit = 1 << 20;

int fail(const std::string& path, int err, std::string* error) {
  *error = path + ": " + strerror(err);
  return -1;
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void sleep_10ms() {
  struct timespec ts = {0, 10 * 1000 * 1000};
  nanosleep(&ts, nullptr);
}

// While it lives, a write past the file size limit or into a pipe without a
// reader fails with EFBIG or EPIPE instead of ending the process: the two
// signals are blocked, and the ones such a write raised are taken before
// they are let through again.
class QuietFileSignals {
 public:
  QuietFileSignals() {
    sigemptyset(&set_);
    sigaddset(&set_, SIGXFSZ);
    sigaddset(&set_, SIGPIPE);
    sigemptyset(&pending_before_);
    sigpending(&pending_before_);
    sigprocmask(SIG_BLOCK, &set_, &old_);
  }
  ~QuietFileSignals() {
    timespec none = {0, 0};
    for (int sig : {SIGXFSZ, SIGPIPE}) {
      if (sigismember(&pending_before_, sig) == 1) continue;
      sigset_t one;
      sigemptyset(&one);
      sigaddset(&one, sig);
      sigset_t now;
      sigemptyset(&now);
      if (sigpending(&now) == 0 && sigismember(&now, sig) == 1) sigtimedwait(&one, nullptr, &none);
    }
    sigprocmask(SIG_SETMASK, &old_, nullptr);
  }
  QuietFileSignals(const QuietFileSignals&) = delete;
  QuietFileSignals& operator=(const QuietFileSignals&) = delete;

 private:
  sigset_t set_, old_, pending_before_;
};

int write_all(int fd, const char* p, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    ssize_t k = write(fd, p + done, n - done);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return k < 0 ? errno : EIO;
    done += static_cast<std::size_t>(k);
  }
  return 0;
}

// Flushes the directory that holds path, so that a rename in it lasts.
void sync_directory(const std::string& path) {
  std::size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

int station_data_file(const std::string& path, std::string* resolved, std::string* error) {
  struct stat st {};
  *resolved = path;
  if (lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return 0;
    return fail(path, errno, error);
  }
  if (S_ISLNK(st.st_mode)) {
    char real[PATH_MAX];
    if (realpath(path.c_str(), real) == nullptr) {
      if (errno != ENOENT) return fail(path, errno, error);
      *error = path + ": a link to a file that does not exist";
      return -1;
    }
    *resolved = real;
    if (stat(real, &st) != 0) return fail(path, errno, error);
  }
  const char* problem = S_ISDIR(st.st_mode)    ? "a directory"
                        : S_ISFIFO(st.st_mode) ? "a FIFO, not a regular file"
                        : !S_ISREG(st.st_mode) ? "not a regular file"
                        // Root may write any file; a file that no one may write
                        // is read-only for it too.
                        : (st.st_mode & 0222) == 0 || access(resolved->c_str(), W_OK) != 0
                            ? "read-only"
                        // Replaced whole, it would keep this name only: the
                        // other names would go on with the old numbers.
                        : st.st_nlink > 1 ? "a file with another name (a hard link), which its "
                                            "replacement would leave behind; use a symbolic link"
                                          : nullptr;
  if (problem == nullptr) return 0;
  *error = path + ": " + problem;
  return -1;
}

int station_change_line_in_place(const std::string& path, const std::string& line,
                                 const std::string& replacement, std::string* error) {
  if (line.size() != replacement.size()) {
    *error = path + ": the lines differ in length";
    return -1;
  }
  // Read and written through one descriptor: a file put in its place
  // meanwhile (another process replacing it) is never written at the place
  // found in the old one.
  QuietFileSignals quiet;
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return fail(path, errno, error);
  std::string text;
  int err = read_fd_text(fd, ReadLimit, &text);
  std::size_t at = err == 0 ? text.rfind("\n" + line + "\n") : std::string::npos;
  if (err == 0 && at == std::string::npos) {
    close(fd);
    *error = path + ": the line is not there";
    return -1;
  }
  if (err == 0) {
    ssize_t k;
    do {
      k = pwrite(fd, replacement.data(), replacement.size(), static_cast<off_t>(at + 1));
    } while (k < 0 && errno == EINTR);
    err = k < 0 ? errno : static_cast<std::size_t>(k) != replacement.size() ? EIO : 0;
  }
  if (err == 0 && fsync(fd) != 0) err = errno;
  if (close(fd) != 0 && err == 0) err = errno;
  return err == 0 ? 0 : fail(path, err, error);
}

// The holder before us removes the lock file as it lets go; a lock on the
// file it had opened then guards nothing, so the name must still stand for
// the file we locked.
int station_lock(const std::string& path, std::string* error) {
  std::string lock_path = path + ".lock";
  for (int step = 0; step < LockWaitSteps; ++step) {
    int fd = open(lock_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) return fail(lock_path, errno, error);
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      struct stat held {
      }, named{};
      if (fstat(fd, &held) == 0 && stat(lock_path.c_str(), &named) == 0 && same_file(held, named))
        return fd;
    } else if (errno != EWOULDBLOCK) {
      int err = errno;
      close(fd);
      return fail(lock_path, err, error);
    }
    close(fd);
    sleep_10ms();
  }
  *error = lock_path + ": held by another process";
  return -1;
}

void station_unlock(int fd, const std::string& path) {
  if (fd < 0) return;
  unlink((path + ".lock").c_str());
  close(fd);
}

int station_read_file(const std::string& path, std::string* text, std::string* error) {
  int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? 1 : fail(path, errno, error);
  int err = read_fd_text(fd, ReadLimit, text);
  close(fd);
  if (err) return fail(path, err, error);
  if (text->size() > ReadLimit) {
    *error = path + ": too large";
    return -1;
  }
  return 0;
}

int station_replace_file(const std::string& path, const std::string& text, std::string* error) {
  QuietFileSignals quiet;
  std::string temporary = path + ".tmp";
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return fail(temporary, errno, error);
  int err = write_all(fd, text.data(), text.size());
  if (err == 0 && fsync(fd) != 0) err = errno;
  if (close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && rename(temporary.c_str(), path.c_str()) != 0) err = errno;
  if (err != 0) {
    unlink(temporary.c_str());
    return fail(path, err, error);
  }
  sync_directory(path);
  return 0;
}

int station_open_log(const std::string& path, std::string* error) {
  // O_NONBLOCK: a FIFO without a reader fails at once (ENXIO) instead of
  // waiting for one; one with a reader is refused below.
  int fd =
      open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_CLOEXEC | O_NONBLOCK, 0644);
  if (fd < 0 && errno == ENXIO) {
    *error = path + ": a FIFO, not a regular file";
    return -1;
  }
  if (fd < 0) return fail(path, errno, error);
  struct stat st {};
  const char* problem = nullptr;
  if (fstat(fd, &st) != 0) {
    int err = errno;
    close(fd);
    return fail(path, err, error);
  }
  if (S_ISFIFO(st.st_mode)) problem = "a FIFO, not a regular file";
  if (S_ISSOCK(st.st_mode)) problem = "a socket, not a regular file";
  if (problem != nullptr) {
    close(fd);
    *error = path + ": " + problem;
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

namespace {

constexpr int CutShort = -1;
constexpr int CutShortKept = -2;

// One write at the end of the file; what did not go whole is taken back.
// 0, the errno, or CutShort for a write that took only a part (the kernel
// says no more; a second write to learn why could land after another
// process's record), CutShortKept when that part could not be taken back.
// Async-signal-safe.
int append_whole(int fd, const char* text, std::size_t size) {
  struct stat st {};
  off_t before = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : -1;
  ssize_t k;
  do {
    k = write(fd, text, size);
  } while (k < 0 && errno == EINTR);
  int err = k < 0 ? errno : static_cast<std::size_t>(k) != size ? CutShort : 0;
  // A regular file opened for appending takes a write whole or in part; a
  // part is cut off again, so that the file stays whole lines. Another
  // process's record must not be cut with it: when one came in between (or
  // the file cannot be measured), the part stays and the caller says so.
  if (err != CutShort) return err;
  int cut = -1;
  if (before >= 0 && fstat(fd, &st) == 0 && st.st_size == before + k) {
    do {
      cut = ftruncate(fd, before);
    } while (cut != 0 && errno == EINTR);
  }
  return cut == 0 ? CutShort : CutShortKept;
}

}  // namespace

int station_append(int fd, const std::string& text, std::string* error) {
  QuietFileSignals quiet;
  int err = append_whole(fd, text.data(), text.size());
  if (err == CutShort || err == CutShortKept) {
    *error = std::string(
                 "the log: the record was cut short (a full disk or the file size "
                 "limit) and ") +
             (err == CutShort ? "taken back" : "could not be taken back: its last line is broken");
    return -1;
  }
  if (err != 0) return fail("the log", err, error);
  if (fsync(fd) != 0 && errno != EINVAL && errno != EROFS) return fail("the log", errno, error);
  return 0;
}

bool station_emergency_append(int fd, const char* text, std::size_t size) {
  if (fd < 0) return false;
  if (append_whole(fd, text, size) != 0) return false;
  fsync(fd);
  return true;
}

void station_close(int fd) {
  if (fd >= 0) close(fd);
}
