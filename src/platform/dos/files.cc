#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/ascii.h"
#include "platform/dos/dos_internal.h"

// An open file. A save writes into a temporary file beside its target and
// keeps the bytes in a buffer until it is large, so the target is replaced in
// one rename only after everything reached the disk.
struct DosFile {
  bool used = false;
  int fd = -1;
  bool saving = false;
  int error = 0;          // the first failure of a save, reported at close
  bool reported = false;  // error went through the hook already
  std::string target;     // the file a save replaces
  std::string temp;       // where a save writes
  mode_t mode = 0;        // the permissions the saved file gets
  bool existed = false;
  uid_t owner = 0;
  gid_t group = 0;
  std::string pending;  // bytes of a save not yet written
};

static DosFile Files[DosMaxFiles];
constexpr std::size_t SaveBufferSize = 64 * 1024;
static DosSaveProblem LastSaveProblem = DosSaveOk;

// The temporary file of each save under way, by handle, where a signal
// handler can reach it: a name written before its slot is armed, read only
// while armed.
static char TempNames[DosMaxFiles][PATH_MAX];
static volatile std::sig_atomic_t TempArmed[DosMaxFiles];

static void arm_temp(int handle, const std::string& temp) {
  if (temp.size() >= PATH_MAX) return;
  std::memcpy(TempNames[handle], temp.c_str(), temp.size() + 1);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  TempArmed[handle] = 1;
}

static void disarm_temp(int handle) { TempArmed[handle] = 0; }

void dos_remove_temporary_files() {
  for (int h = 0; h < DosMaxFiles; ++h) {
    if (TempArmed[h] == 0) continue;
    unlink(TempNames[h]);
    TempArmed[h] = 0;
  }
}

static int new_handle() {
  for (int h = 0; h < DosMaxFiles; ++h)
    if (!Files[h].used) return h;
  return -1;
}

static DosFile* file_for(int handle) {
  if (handle < 0 || handle >= DosMaxFiles || !Files[handle].used) return nullptr;
  return &Files[handle];
}

static void release(DosFile* f) { *f = DosFile{}; }

int dos_open_read(const char* name) {
  if (int err = dos_call_start(DosOpenRead)) return dos_fail(err);
  std::string path = dos_resolve_file(name);
  if (path.empty()) return dos_fail(ENOENT);
  int h = new_handle();
  if (h < 0) return dos_fail(EMFILE);
  // O_NONBLOCK so that a FIFO of that name cannot hang the program; only
  // regular files are read.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return dos_fail(errno);
  struct stat st;
  // ESPIPE: a FIFO, a socket or a device, named as such by the callers.
  int err = fstat(fd, &st) != 0    ? errno
            : S_ISDIR(st.st_mode)  ? EISDIR
            : !S_ISREG(st.st_mode) ? ESPIPE
                                   : 0;
  if (err != 0) {
    close(fd);
    return dos_fail(err);
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  Files[h].used = true;
  Files[h].fd = fd;
  return h;
}

int dos_read(int handle, char* buffer, int size) {
  DosFile* f = file_for(handle);
  if (f == nullptr || f->saving) return dos_fail(EBADF);
  if (int err = dos_call_start(DosRead)) return dos_fail(err);
  for (;;) {
    ssize_t n = read(f->fd, buffer, static_cast<std::size_t>(size));
    if (n >= 0) return static_cast<int>(n);
    if (errno != EINTR) return dos_fail(errno);
  }
}

static mode_t default_mode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

static std::string directory_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

static std::string base_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The entry of dir whose name equals base but for letter case, the first in
// name order; empty for none.
static std::string entry_in_other_case(const std::string& dir, const std::string& base) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return "";
  std::string found;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == ".." || !ascii_same_text(name, base)) continue;
    if (found.empty() || name < found) found = name;
  }
  closedir(d);
  return found;
}

// The base name a path's last component stands for: itself when something
// of that name exists (a dangling link too), else an entry differing only in
// case, else itself.
static std::string matching_base(const std::string& path) {
  struct stat st;
  std::string base = base_of(path);
  if (base.empty() || lstat(path.c_str(), &st) == 0 || errno != ENOENT) return base;
  std::string other = entry_in_other_case(directory_of(path), base);
  return other.empty() ? base : other;
}

std::string dos_resolve_file(const char* name) {
  std::string path = dos_resolve(name);
  if (path.empty()) return path;
  return directory_of(path) + (directory_of(path) == "/" ? "" : "/") + matching_base(path);
}

std::string dos_match_case(const char* name) {
  std::string text = name;
  std::string path = dos_resolve(name);
  if (path.empty()) return text;
  std::size_t start = text.find_last_of("/\\");
  start = start == std::string::npos ? (text.size() >= 2 && text[1] == ':' ? 2 : 0) : start + 1;
  return text.substr(0, start) + matching_base(path);
}

bool dos_dangling_link(const char* name) {
  std::string path = dos_resolve_file(name);
  struct stat st;
  if (path.empty() || lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
  return stat(path.c_str(), &st) != 0 && errno == ENOENT;
}

bool dos_same_file(const char* a, const char* b) {
  std::string pa = dos_resolve_file(a), pb = dos_resolve_file(b);
  if (pa.empty() || pb.empty()) return false;
  struct stat sa, sb;
  if (stat(pa.c_str(), &sa) == 0 && stat(pb.c_str(), &sb) == 0)
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  return pa == pb;
}

// Follows a chain of links to the name at its end, which may not exist yet:
// saving through a link to a missing file makes that file. 0 or an errno.
static int follow_links(std::string* path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(path->c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
    char target[PATH_MAX];
    ssize_t n = readlink(path->c_str(), target, sizeof target - 1);
    if (n < 0) return errno;
    target[n] = '\0';
    if (target[0] == '/') {
      *path = target;
    } else {
      std::string dir = directory_of(*path);
      *path = (dir == "/" ? "/" : dir + "/") + target;
    }
  }
  return ELOOP;
}

DosSaveProblem dos_save_problem() { return LastSaveProblem; }

static int refuse(int err, DosSaveProblem problem) {
  LastSaveProblem = problem;
  return dos_fail(err);
}

static int refuse(int err) { return refuse(err, dos_save_problem_of(err)); }

int dos_create(const char* name) {
  LastSaveProblem = DosSaveOk;
  if (int err = dos_call_start(DosCreate)) return refuse(err);
  // A write beyond the file size limit must fail the save, not end the
  // program; a save cut short by the end of the program leaves no temporary
  // file.
  static bool first_save = true;
  if (first_save) {
    std::signal(SIGXFSZ, SIG_IGN);
    std::atexit(dos_remove_temporary_files);
    first_save = false;
  }
  std::string path = dos_resolve_file(name);
  if (path.empty() || base_of(path).empty()) return refuse(ENOENT, DosSaveNoDirectory);
  // Saving through a link writes the file it points to, beside that file,
  // and keeps the link.
  if (int err = follow_links(&path)) return refuse(err);
  DosFile f;
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode))
      return refuse(S_ISDIR(st.st_mode) ? EISDIR : EACCES, DosSaveNotRegular);
    // The rename would replace a file we may not write, so that is checked
    // here; a file without any write bit is read only even for root.
    if (access(path.c_str(), W_OK) != 0) {
      int err = errno;
      return refuse(err,
                    err == EACCES || err == EPERM ? DosSaveReadOnly : dos_save_problem_of(err));
    }
    if ((st.st_mode & 0222) == 0) return refuse(EACCES, DosSaveReadOnly);
    f.mode = st.st_mode & 07777;
    f.existed = true;
    f.owner = st.st_uid;
    f.group = st.st_gid;
  } else if (errno == ENOENT) {
    f.mode = default_mode();
  } else {
    return refuse(errno);
  }
  int h = new_handle();
  if (h < 0) return refuse(EMFILE);
  std::string temp = directory_of(path) + "/." + base_of(path) + ".XXXXXX";
  std::vector<char> name_buffer(temp.begin(), temp.end());
  name_buffer.push_back('\0');
  int fd = mkostemp(name_buffer.data(), O_CLOEXEC);
  if (fd < 0) return refuse(errno);
  f.used = true;
  f.fd = fd;
  f.saving = true;
  f.target = path;
  f.temp = name_buffer.data();
  Files[h] = f;
  arm_temp(h, f.temp);
  return h;
}

static int write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

static int flush_pending(DosFile* f) {
  int err = write_all(f->fd, f->pending.data(), f->pending.size());
  f->pending.clear();
  return err;
}

int dos_write(int handle, const char* data, int size) {
  DosFile* f = file_for(handle);
  if (f == nullptr || !f->saving) return dos_fail(EBADF);
  if (f->error != 0) return dos_fail_again(f->error);
  f->error = dos_call_start(DosWrite);
  if (f->error == 0) {
    try {
      f->pending.append(data, static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
      f->error = ENOMEM;
    }
  }
  if (f->error == 0 && f->pending.size() >= SaveBufferSize) f->error = flush_pending(f);
  if (f->error == 0) return size;
  f->reported = true;
  return refuse(f->error);
}

static void sync_directory(const std::string& dir) {
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);  // the rename is in place either way; this only hurries it to disk
  close(fd);
}

// Everything a save needs before its rename; the first failure wins.
static int finish_save(DosFile* f) {
  int err = f->error;
  if (err == 0) err = flush_pending(f);
  if (err == 0) err = dos_call_start(DosFlush);
  if (err == 0 && fsync(f->fd) != 0) err = errno;
  if (err == 0) {
    if (f->existed && fchown(f->fd, f->owner, f->group) != 0) {
      // Only root or the owner may keep the owner; the content matters more.
    }
    if (fchmod(f->fd, f->mode) != 0) err = errno;
  }
  int close_err = dos_call_start(DosClose);
  if (close(f->fd) != 0 && close_err == 0) close_err = errno;
  f->fd = -1;
  if (err == 0) err = close_err;
  if (err == 0) err = dos_call_start(DosRename);
  if (err == 0 && rename(f->temp.c_str(), f->target.c_str()) != 0) err = errno;
  return err;
}

int dos_close(int handle) {
  DosFile* f = file_for(handle);
  if (f == nullptr) return dos_fail(EBADF);
  if (!f->saving) {
    int err = dos_call_start(DosClose);
    if (close(f->fd) != 0 && err == 0) err = errno;
    release(f);
    return err == 0 ? 0 : dos_fail(err);
  }
  bool reported = f->reported;
  int err = finish_save(f);
  if (err != 0) {
    if (f->fd >= 0) close(f->fd);
    unlink(f->temp.c_str());
    disarm_temp(handle);
    release(f);
    LastSaveProblem = dos_save_problem_of(err);
    // A fault that dos_write reported once is not reported twice.
    return reported ? dos_fail_again(err) : dos_fail(err);
  }
  // Disarmed only now: a signal between the rename and this line finds the
  // temporary name gone, which is harmless.
  disarm_temp(handle);
  sync_directory(directory_of(f->target));
  release(f);
  return 0;
}

void dos_discard(int handle) {
  DosFile* f = file_for(handle);
  if (f == nullptr) return;
  if (f->fd >= 0) close(f->fd);
  if (f->saving) unlink(f->temp.c_str());
  disarm_temp(handle);
  release(f);
}

void dos_discard_open_files() {
  for (int h = 0; h < DosMaxFiles; ++h) dos_discard(h);
}
