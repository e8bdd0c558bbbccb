#include "platform/simulated/sim_disk.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "platform/read_fd.h"
#include "platform/simulated/sim_disk_watch.h"

namespace {

// The biggest chip file is under 9 KB; a file far larger is not one.
constexpr std::size_t ReadLimit = 1 << 20;
// Takes of a lock file that the holder before us removed as it let go.
constexpr int LockAttempts = 8;

int take_injected(SimDiskCall call) {
  return ActiveSimDiskWatch != nullptr ? ActiveSimDiskWatch(call) : 0;
}

std::string said(const std::string& path, int err) { return path + ": " + strerror(err); }

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Writes all n bytes at offset, or at the file's position when offset < 0;
// 0 or an errno. Every signal is held back meanwhile: the SIGXFSZ of a write
// past the file size limit is taken back (unless one was already waiting),
// so the write fails with EFBIG rather than the exit guard ending the
// program, and no handler runs in the middle of a word.
int write_all(int fd, const char* p, std::size_t n, off_t offset) {
  if (int err = take_injected(SimDiskCall::Write)) return err;
  sigset_t all, old, pending_before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &old);
  sigpending(&pending_before);
  int err = 0;
  std::size_t done = 0;
  while (done < n) {
    ssize_t k = offset < 0 ? write(fd, p + done, n - done)
                           : pwrite(fd, p + done, n - done, offset + static_cast<off_t>(done));
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) {
      err = k < 0 ? errno : EIO;
      break;
    }
    done += static_cast<std::size_t>(k);
  }
  if (err == EFBIG && sigismember(&pending_before, SIGXFSZ) != 1) {
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, SIGXFSZ);
    timespec no_wait{};
    while (sigtimedwait(&one, nullptr, &no_wait) < 0 && errno == EINTR) {
    }
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
  return err;
}

std::string directory_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The rename of a new file is on the disk once its directory is.
void sync_directory(const std::string& path) {
  int fd = open(directory_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);  // some file systems refuse it for a directory: nothing to do then
  close(fd);
}

// A chip file names what it is only when it is a regular file.
std::string not_regular(const std::string& path) {
  return path + ": not a regular file (a FIFO, a device or a directory cannot hold a chip)";
}

class PosixSimDisk : public SimDisk {
 public:
  ~PosixSimDisk() override {
    close_chip();
    if (log_fd_ >= 0) close(log_fd_);
  }

  int take_chip(const std::string& path, std::size_t size, std::string* text,
                std::string* error) override {
    close_chip();
    path_ = resolved(path);
    if (int err = take_injected(SimDiskCall::Take)) return fail(said(path_, err), error);
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        limit.rlim_cur < size)
      return fail(path_ + ": the file size limit (ulimit -f) of " + std::to_string(limit.rlim_cur) +
                      " bytes is below the chip file's " + std::to_string(size),
                  error);
    if (lock(error) != 0) return -1;
    struct stat st {};
    if (stat(path_.c_str(), &st) != 0) {
      if (errno == ENOENT) return 1;
      return fail(said(path_, errno), error);
    }
    if (!S_ISREG(st.st_mode)) return fail(not_regular(path_), error);
    // As the screen's saves do: a file without any write bit is read only,
    // for root too.
    if ((st.st_mode & 0222) == 0) return fail(path_ + ": the file is read only", error);
    int fd = open(path_.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return fail(said(path_, errno), error);
    chip_fd_ = fd;
    struct stat opened {};
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) return fail(not_regular(path_), error);
    // PATH.lock keeps out those that name the file as we do; a hard link is
    // another name of the same file, so the file itself is locked too, by
    // its device and inode.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
      return fail(errno == EWOULDBLOCK ? in_use() : said(path_, errno), error);
    if (int err = read_fd_text(fd, ReadLimit, text)) return fail(said(path_, err), error);
    return 0;
  }

  int replace_chip(std::string_view text, std::string* error) override {
    if (lock_fd_ < 0) return fail_keeping("no chip file taken", error);
    std::string temporary = path_ + ".tmp";
    int fd = open(temporary.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return fail_keeping(said(temporary, errno), error);
    struct stat old {};
    if (chip_fd_ >= 0 && fstat(chip_fd_, &old) == 0) fchmod(fd, old.st_mode & 07777);
    std::string where = temporary;
    // The new file is locked before its name stands for it.
    int err = flock(fd, LOCK_EX | LOCK_NB) != 0 ? errno : 0;
    if (err == 0) err = write_all(fd, text.data(), text.size(), 0);
    if (err == 0 && ((err = take_injected(SimDiskCall::Sync)) != 0 || fsync(fd) != 0))
      err = err ? err : errno;
    if (err == 0 && ((err = take_injected(SimDiskCall::Rename)) != 0 ||
                     rename(temporary.c_str(), path_.c_str()) != 0)) {
      err = err ? err : errno;
      where = path_;
    }
    if (err != 0) {
      close(fd);
      unlink(temporary.c_str());
      return fail_keeping(said(where, err), error);
    }
    sync_directory(path_);
    if (chip_fd_ >= 0) close(chip_fd_);
    chip_fd_ = fd;
    return 0;
  }

  int patch_chip(std::size_t offset, std::string_view bytes, std::string* error) override {
    if (chip_fd_ < 0) return fail_keeping("no chip file open", error);
    int err = write_all(chip_fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    return err ? fail_keeping(said(path_, err), error) : 0;
  }

  int sync_chip(std::string* error) override {
    if (chip_fd_ < 0) return fail_keeping("no chip file open", error);
    int err = take_injected(SimDiskCall::Sync);
    if (err == 0 && fsync(chip_fd_) != 0) err = errno;
    if (err != 0) return fail_keeping(said(path_, err), error);
    struct stat held {
    }, named{};
    if (fstat(chip_fd_, &held) != 0 || stat(path_.c_str(), &named) != 0 || !same_file(held, named))
      return 1;
    return 0;
  }

  int open_log(const std::string& path, std::string* error) override {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
      return fail_keeping(path + ": not a regular file", error);
    int fd =
        open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) return fail_keeping(said(path, errno), error);
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      close(fd);
      return fail_keeping(path + ": not a regular file", error);
    }
    if (log_fd_ >= 0) close(log_fd_);
    log_fd_ = fd;
    log_path_ = path;
    return 0;
  }

  int append_log(std::string_view text, std::string* error) override {
    if (log_fd_ < 0) return fail_keeping("no rule log open", error);
    int err = write_all(log_fd_, text.data(), text.size(), -1);
    return err ? fail_keeping(said(log_path_, err), error) : 0;
  }

 private:
  // A chip file reached through a symbolic link is the file it points to:
  // the new file goes beside it, and the link stays.
  static std::string resolved(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr) return path;
    std::string result = real;
    free(real);
    return result;
  }

  // Takes PATH.lock. The holder before us removes it as it lets go, after
  // which a lock on the file it had opened guards nothing: the lock counts
  // only while the name still stands for the locked file.
  int lock(std::string* error) {
    std::string lock_path = path_ + ".lock";
    for (int attempt = 0; attempt < LockAttempts; ++attempt) {
      int fd = open(lock_path.c_str(),
                    O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
      if (fd < 0) {
        // What keeps the lock file from being made (a missing directory, a
        // read-only disk, no permission) keeps the chip file from being
        // written: it is said of the chip file.
        int err = errno;
        struct stat st {};
        bool exists = stat(path_.c_str(), &st) == 0;
        return fail((exists ? "" : "cannot create the chip file: ") + said(path_, err), error);
      }
      struct stat held {
      }, named{};
      if (fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
        close(fd);
        return fail("cannot lock the chip file: " + lock_path + ": not a regular file", error);
      }
      if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        close(fd);
        if (err == EWOULDBLOCK) return fail(in_use(), error);
        return fail("cannot lock the chip file: " + said(lock_path, err), error);
      }
      if (stat(lock_path.c_str(), &named) == 0 && same_file(held, named)) {
        lock_fd_ = fd;
        lock_path_ = lock_path;
        return 0;
      }
      close(fd);
    }
    return fail(in_use(), error);
  }

  std::string in_use() const { return "the simulated chip in " + path_ + " is in use"; }

  // The lock file goes while it is still held, so that no other process
  // takes a lock on it that the name no longer stands for unnoticed.
  void close_chip() {
    if (chip_fd_ >= 0) close(chip_fd_);
    chip_fd_ = -1;
    if (lock_fd_ >= 0) {
      unlink(lock_path_.c_str());
      close(lock_fd_);
    }
    lock_fd_ = -1;
  }

  // A failure to take the chip file lets it go again.
  int fail(const std::string& what, std::string* error) {
    close_chip();
    *error = what;
    return -1;
  }
  static int fail_keeping(const std::string& what, std::string* error) {
    *error = what;
    return -1;
  }

  std::string path_;
  std::string lock_path_;
  int chip_fd_ = -1;
  int lock_fd_ = -1;
  int log_fd_ = -1;
  std::string log_path_;
};

}  // namespace

SimDiskWatch ActiveSimDiskWatch = nullptr;

std::unique_ptr<SimDisk> sim_posix_disk() { return std::make_unique<PosixSimDisk>(); }
