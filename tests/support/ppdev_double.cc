#include "support/ppdev_double.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/ports/ports_test_hooks.h"
#include "platform/ports/ppdev.h"

namespace {

struct OpenFile {
  PpdevNode* node;
  bool exclusive = false;   // PPEXCL before registration
  bool registered = false;  // the first PPCLAIM registers the device
  bool claimed = false;
  // The device's saved control register: parport_pc_init_state's 0x0C at
  // registration (no interrupt: the double's ports have irq -1), then what
  // it was at each release.
  std::uint8_t saved_control = 0x0C;
};

// parport_pc's write and read masks: strobe, autofeed, init, select-in.
constexpr std::uint8_t ControlLineBits = 0x0F;
// PARPORT_CONTROL_DIRECTION: parport_pc_write_control reverses the data
// lines when a caller sets it.
constexpr std::uint8_t ControlDirectionBit = 0x20;

std::deque<PpdevNode> Nodes;  // stable addresses
std::map<int, OpenFile> Files;
std::vector<std::string> Broken;
int NextFd = 100;

PpdevNode* find_node(const char* path) {
  for (PpdevNode& node : Nodes)
    if (node.path == path) return &node;
  return nullptr;
}

int fail(int err) {
  errno = err;
  return -1;
}

int double_access(const char* path, int) { return find_node(path) ? 0 : fail(ENOENT); }

int double_open(const char* path, int) {
  PpdevNode* node = find_node(path);
  if (!node) return fail(ENOENT);
  if (node->open_errno) {
    node->events.push_back("open " + std::string(node->open_errno == EACCES ? "EACCES" : "error"));
    return fail(node->open_errno);
  }
  node->events.push_back("open");
  Files[NextFd] = OpenFile{node};
  return NextFd++;
}

const char* request_name(unsigned long request) {
  switch (request) {
    case PPEXCL: return "PPEXCL";
    case PPCLAIM: return "PPCLAIM";
    case PPRELEASE: return "PPRELEASE";
    case PPWDATA: return "PPWDATA";
    case PPWCONTROL: return "PPWCONTROL";
    case PPRCONTROL: return "PPRCONTROL";
    case PPRSTATUS: return "PPRSTATUS";
    default: return "other ioctl";
  }
}

const char* errno_name(int err) {
  switch (err) {
    case EINVAL: return "EINVAL";
    case ENXIO: return "ENXIO";
    case EBUSY: return "EBUSY";
    case ENOTTY: return "ENOTTY";
    default: return "error";
  }
}

int double_ioctl(int fd, unsigned long request, void* arg) {
  auto it = Files.find(fd);
  if (it == Files.end()) {
    Broken.push_back(std::string(request_name(request)) + " on a file that is not open");
    return fail(EBADF);
  }
  OpenFile& file = it->second;
  PpdevNode& node = *file.node;
  std::string name = request_name(request);
  auto refuse = [&](int err, const char* rule) {
    node.events.push_back(name + " " + errno_name(err));
    if (rule) Broken.push_back(node.path + ": " + name + " " + rule);
    return fail(err);
  };
  if (!node.ppdev) return refuse(ENOTTY, nullptr);
  switch (request) {
    case PPEXCL:
      if (file.registered && !file.exclusive)
        return refuse(EINVAL, "after the device was registered");
      file.exclusive = true;
      break;
    case PPCLAIM:
      if (file.claimed) return refuse(EINVAL, "while claimed already");
      if (!file.registered) {
        if (node.no_port) return refuse(ENXIO, nullptr);
        if (node.lp_holds_port && file.exclusive) return refuse(ENXIO, nullptr);
        // Shared with lp, PPCLAIM would wait for as long as lp holds the port.
        if (node.lp_holds_port)
          return refuse(EINTR, "without PPEXCL: it blocks while lp holds the port");
        file.registered = true;
      }
      if (node.claim_errno) return refuse(node.claim_errno, nullptr);
      file.claimed = true;
      // parport_claim restores the device's state into the port.
      node.last_control = file.saved_control;
      node.control_at_claim.push_back(node.last_control);
      break;
    case PPRELEASE:
      if (!file.claimed) return refuse(EINVAL, "while not claimed");
      file.claimed = false;
      file.saved_control = node.last_control;
      break;
    case PPWDATA: {
      if (!file.claimed) return refuse(EINVAL, "while not claimed");
      node.last_data = *static_cast<unsigned char*>(arg);
      char text[16];
      std::snprintf(text, sizeof text, "PPWDATA %02X", node.last_data);
      node.events.push_back(text);
      return 0;
    }
    case PPWCONTROL: {
      if (!file.claimed) return refuse(EINVAL, "while not claimed");
      std::uint8_t value = *static_cast<unsigned char*>(arg);
      if (value & ControlDirectionBit)
        Broken.push_back(node.path + ": PPWCONTROL with bit 5 set turns the data lines to input");
      node.last_control = static_cast<std::uint8_t>((node.last_control & ~ControlLineBits) |
                                                    (value & ControlLineBits));
      char text[20];
      std::snprintf(text, sizeof text, "PPWCONTROL %02X", value);
      node.events.push_back(text);
      return 0;
    }
    case PPRCONTROL:
      if (!file.claimed) return refuse(EINVAL, "while not claimed");
      *static_cast<unsigned char*>(arg) = node.last_control & ControlLineBits;
      break;
    case PPRSTATUS: {
      if (!file.claimed) return refuse(EINVAL, "while not claimed");
      std::uint8_t sense = (node.last_data & 0x08) ? 0x00 : 0x20;
      *static_cast<unsigned char*>(arg) = node.status ? node.status(node.last_data) : sense;
      break;
    }
    default: return refuse(EINVAL, "is not a call the program makes");
  }
  node.events.push_back(name);
  return 0;
}

// POSIX record locks, on the whole file only, as the program takes them.
int double_fcntl(int fd, int cmd, void* arg) {
  auto it = Files.find(fd);
  if (it == Files.end()) {
    Broken.push_back("fcntl on a file that is not open");
    return fail(EBADF);
  }
  PpdevNode& node = *it->second.node;
  auto* lock = static_cast<struct flock*>(arg);
  if (lock->l_whence != SEEK_SET || lock->l_start != 0 || lock->l_len != 0) {
    Broken.push_back(node.path + ": a lock on part of the node");
    return fail(EINVAL);
  }
  switch (cmd) {
    case F_SETLK:
      if (lock->l_type == F_UNLCK) {
        node.locked = false;
        return 0;
      }
      if (node.locked_by_pid) {
        node.events.push_back("lock EAGAIN");
        return fail(EAGAIN);
      }
      node.locked = true;
      return 0;
    case F_GETLK:
      if (node.locked_by_pid) {
        lock->l_type = F_WRLCK;
        lock->l_pid = node.locked_by_pid;
      } else {
        lock->l_type = F_UNLCK;
      }
      return 0;
    default:
      Broken.push_back(node.path + ": fcntl that the program does not make");
      return fail(EINVAL);
  }
}

int double_close(int fd) {
  auto it = Files.find(fd);
  if (it == Files.end()) {
    Broken.push_back("close of a file that is not open");
    return fail(EBADF);
  }
  PpdevNode& node = *it->second.node;
  // The kernel releases a port left claimed, but the program should not rely on it.
  if (it->second.claimed) Broken.push_back(node.path + ": closed while claimed (PPRELEASE first)");
  node.events.push_back("close");
  // Closing a file drops the process's locks on it.
  node.locked = false;
  Files.erase(it);
  return 0;
}

std::string TreeDir;
// The tree goes with the test program.
struct TreeCleanup {
  ~TreeCleanup() {
    std::error_code ec;
    if (!TreeDir.empty()) std::filesystem::remove_all(TreeDir, ec);
  }
} Cleanup;

void write_text(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

std::string double_system_root() { return ppdev_double_system_root(); }

const PpdevCalls DoubleCalls = {double_access, double_open,  double_ioctl,
                                double_fcntl,  double_close, double_system_root};

}  // namespace

std::string ppdev_double_system_root() {
  if (TreeDir.empty()) {
    char pattern[] = "/tmp/pic8prog-parport-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return "/nonexistent";
    TreeDir = pattern;
  }
  std::error_code ec;
  std::filesystem::remove_all(TreeDir + "/proc", ec);
  const char* bases[] = {"888\t1912\n", "632\t1656\n"};  // 0x378, 0x278 and their ECRs
  for (const PpdevNode& node : Nodes) {
    const std::string prefix = "/dev/parport";
    if (node.no_port || !node.ppdev || node.path.rfind(prefix, 0) != 0) continue;
    std::string number = node.path.substr(prefix.size());
    std::string dir = TreeDir + "/proc/sys/dev/parport/parport" + number;
    int n = std::atoi(number.c_str());
    write_text(dir + "/base-addr", bases[n % 2]);
    write_text(dir + "/irq", "-1\n");
    write_text(dir + "/dma", "-1\n");
    write_text(dir + "/modes", "PCSPP,TRISTATE,COMPAT,EPP,ECP\n");
    std::string active = "none";
    if (node.lp_holds_port) {
      write_text(dir + "/devices/lp/timeslice", "200\n");
      active = "lp";
    }
    for (const auto& [fd, file] : Files)
      if (file.node == &node && file.registered) {
        write_text(dir + "/devices/ppdev" + number + "/timeslice", "200\n");
        if (file.claimed) active = "ppdev" + number;
      }
    write_text(dir + "/devices/active", active + "\n");
  }
  return TreeDir;
}

PpdevNode& ppdev_double_add(const std::string& path) {
  Nodes.push_back(PpdevNode{});
  Nodes.back().path = path;
  return Nodes.back();
}

void ppdev_double_clear() {
  Nodes.clear();
  Files.clear();
  Broken.clear();
  NextFd = 100;
}

void ppdev_double_install() { ports_test_use_ppdev_calls(&DoubleCalls); }

const std::vector<std::string>& ppdev_double_broken_rules() { return Broken; }

int ppdev_double_open_files() { return static_cast<int>(Files.size()); }
