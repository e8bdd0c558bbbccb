#include "platform/station/station_facts.h"

#include <errno.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

#include "platform/station/station_proc.h"

std::string station_host() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "unknown";
  return name;
}

std::string station_time() {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm local {};
  localtime_r(&now.tv_sec, &local);
  char date[32];
  strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  // strftime's %z is +0200; ISO 8601's extended form wants +02:00.
  long offset = local.tm_gmtoff / 60;
  char sign = offset < 0 ? '-' : '+';
  if (offset < 0) offset = -offset;
  char zone[16];
  std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", sign, offset / 60 % 100, offset % 60);
  return std::string(date) + zone;
}

std::string StationProcRoot = "/proc";

namespace {

// The first line of a small file under the proc root: 0, or the errno.
int read_proc(const std::string& name, std::string* text) {
  int fd = open((StationProcRoot + "/" + name).c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno;
  char buffer[1024];
  ssize_t n;
  do {
    n = read(fd, buffer, sizeof buffer - 1);
  } while (n < 0 && errno == EINTR);
  int err = n < 0 ? errno : 0;
  close(fd);
  if (err != 0) return err;
  text->assign(buffer, static_cast<std::size_t>(n));
  std::size_t newline = text->find('\n');
  if (newline != std::string::npos) text->resize(newline);
  return 0;
}

// Field 22 of /proc/PID/stat, starttime. The second field, the command's
// name in parentheses, may hold spaces and parentheses itself: the fields
// after it are counted from its last ')'.
std::string start_ticks(const std::string& stat) {
  std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return "";
  std::size_t at = close + 1;
  for (int field = 3; field <= 22; ++field) {
    while (at < stat.size() && stat[at] == ' ') ++at;
    std::size_t end = stat.find(' ', at);
    if (end == std::string::npos) end = stat.size();
    if (field == 22) return end > at ? stat.substr(at, end - at) : "";
    at = end;
  }
  return "";
}

}  // namespace

int station_pid() { return static_cast<int>(getpid()); }

std::string station_process_start(int pid) {
  std::string stat, boot;
  if (pid <= 0 || read_proc(std::to_string(pid) + "/stat", &stat) != 0) return "";
  std::string ticks = start_ticks(stat);
  if (ticks.empty() || read_proc("sys/kernel/random/boot_id", &boot) != 0 || boot.empty() ||
      boot.find(' ') != std::string::npos)
    return "";
  return ticks + "@" + boot;
}

bool station_process_alive(int pid, const std::string& started) {
  if (pid <= 0) return false;
  std::string stat;
  int err = read_proc(std::to_string(pid) + "/stat", &stat);
  if (err == ENOENT || err == ESRCH) return false;
  // Without /proc the kernel can still say whether the PID is in use.
  if (err != 0) return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
  return started.empty() || station_process_start(pid) == started;
}

// A digest as lower-case hex, as sha256sum prints it.
static void digest_hex(const unsigned char* digest, unsigned int size, std::string* hex) {
  hex->clear();
  for (unsigned int i = 0; i < size; ++i) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", digest[i]);
    hex->append(two);
  }
}

int station_file_sha256(const std::string& path, std::string* hex, std::string* error) {
  // O_NONBLOCK: a FIFO of that name is refused, never waited on.
  int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    *error = path + ": " + strerror(errno);
    return -1;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    *error = path + ": not a regular file";
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  bool ok = ctx != nullptr && EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1;
  char buffer[8192];
  while (ok) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0) {
        *error = path + ": " + strerror(errno);
        ok = false;
      }
      break;
    }
    ok = EVP_DigestUpdate(ctx, buffer, static_cast<std::size_t>(n)) == 1;
  }
  close(fd);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (ok) ok = EVP_DigestFinal_ex(ctx, digest, &size) == 1;
  EVP_MD_CTX_free(ctx);
  if (!ok) {
    if (error->empty()) *error = path + ": cannot compute its SHA-256";
    return -1;
  }
  digest_hex(digest, size, hex);
  return 0;
}

int station_bytes_sha256(std::string_view bytes, std::string* hex) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr) != 1) return -1;
  digest_hex(digest, size, hex);
  return 0;
}
