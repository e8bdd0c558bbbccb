#include "platform/ports/ppdev.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <signal.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <vector>

namespace {

int real_ioctl(int fd, unsigned long request, void* arg) { return ioctl(fd, request, arg); }
int real_open(const char* path, int flags) { return open(path, flags); }
int real_fcntl(int fd, int cmd, void* lock) {
  return fcntl(fd, cmd, static_cast<struct flock*>(lock));
}

// Minors of ppdev (PARPORT_MAX in the kernel).
constexpr int PpdevMinors = 16;

std::string usb_refusal(const std::string& node) {
  return node +
         " is not a ppdev parallel port: a USB printer adapter cannot drive a programmer box; "
         "use a mainboard port or a PCI/PCIe parallel card";
}

// Where the user can look next: the nodes that do exist.
std::string nodes_hint() {
  std::string present = ppdev_nodes_present();
  return present.empty() ? "no /dev/parport* node exists" : "found " + present;
}

// A node that answers PPEXCL with an error is no ppdev node at all (PPEXCL
// before the first claim always succeeds on one): /dev/null, a tty, the
// printer driver's /dev/lp0.
std::string not_a_port_refusal(const std::string& node) {
  return node + " is not a ppdev parallel port node (" + nodes_hint() + ")";
}

std::string missing_refusal(const std::string& node) {
  return node + ": no such node (" + nodes_hint() + "; sudo modprobe ppdev makes the nodes)";
}

std::string permission_refusal(const std::string& node) {
  return node + ": permission denied (add yourself to group lp)";
}

std::string open_refusal(const std::string& node, int err) {
  switch (err) {
    case EACCES:
    case EPERM: return permission_refusal(node);
    case ENOENT: return missing_refusal(node);
    case ENXIO:
    case ENODEV: return node + ": no parallel port behind it (load parport_pc)";
    default: return node + ": " + strerror(err);
  }
}

std::string real_system_root() { return ""; }

// The devices registered on parportN, as the kernel's parport tree lists
// them (/proc/sys/dev/parport/parportN/devices: "lp" for the printer driver,
// "ppdev0" for a program through /dev/parport0). False when the kernel has
// no parportN.
bool port_devices(const std::string& root, int number, std::vector<std::string>* devices) {
  std::string dir = root + "/proc/sys/dev/parport/parport" + std::to_string(number);
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) return false;
  for (std::filesystem::directory_iterator it(dir + "/devices", ec), end; !ec && it != end;
       it.increment(ec)) {
    std::string name = it->path().filename();
    if (name != "active") devices->push_back(name);
  }
  std::sort(devices->begin(), devices->end());
  return true;
}

// The kernel answers an exclusive claim with ENXIO both when another driver
// is registered on the port and when there is no port behind the node: its
// parport tree tells them apart.
std::string enxio_refusal(const std::string& node, const std::string& root) {
  int number = -1;
  if (node.rfind("/dev/parport", 0) == 0 && node.size() > 12 &&
      node.find_first_not_of("0123456789", 12) == std::string::npos)
    number = std::stoi(node.substr(12));
  std::vector<std::string> devices;
  if (number >= 0 && !port_devices(root, number, &devices))
    return node + ": no parallel port behind it (the kernel knows no parport" +
           std::to_string(number) + ": load parport_pc, or the driver of a card)";
  std::string others;
  for (const std::string& d : devices) {
    if (d == "lp")
      return node +
             " is held by another driver, the printer driver lp: sudo rmmod lp (or "
             "blacklist lp)";
    others += (others.empty() ? "" : ", ") + d;
  }
  if (!others.empty()) return node + " is held by another driver (" + others + ")";
  return node +
         " is held by another driver, most often the printer driver lp: "
         "sudo rmmod lp (or blacklist lp)";
}

std::string claim_refusal(const std::string& node, int err, const std::string& root) {
  switch (err) {
    case ENXIO: return enxio_refusal(node, root);
    case EBUSY: return node + " is held by another program, perhaps another pic8prog";
    case EACCES:
    case EPERM: return permission_refusal(node);
    default: return node + ": cannot claim the port: " + strerror(err);
  }
}

// Takes the node's lock; the process that holds it already, or 0 (taken, or
// locks not to be had on this node: the claim decides then).
int take_lock(const PpdevCalls* calls, int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (calls->fcntl(fd, F_SETLK, &lock) == 0) return 0;
  if (errno != EAGAIN && errno != EACCES) return 0;
  struct flock holder {};
  holder.l_type = F_WRLCK;
  holder.l_whence = SEEK_SET;
  if (calls->fcntl(fd, F_GETLK, &holder) != 0 || holder.l_type == F_UNLCK) return 0;
  return holder.l_pid;
}

bool under_usb(const std::string& node) { return node.rfind("/dev/usb/", 0) == 0; }

class PpdevBackend : public LptBackend {
 public:
  // The backend keeps the calls it was made with, so that a node is closed
  // by the same kernel (or test double) that opened it.
  explicit PpdevBackend(std::string node) : calls_(ActivePpdevCalls), node_(std::move(node)) {}

  ~PpdevBackend() override {
    if (fd_ < 0) return;
    // The program's own rule: a claimed port is released before its node is
    // closed, so the port goes back to the kernel in a known state.
    if (claimed_) {
      claimed_ = 0;
      calls_->ioctl(fd_, PPRELEASE, nullptr);
    }
    calls_->close(fd_);
  }

  std::string notice() const override {
    return refusal_.empty() ? "parallel port " + node_ : refusal_;
  }

  void write_data(std::uint8_t value, std::uint64_t) override {
    if (ready()) write_data_register(value);
  }

  void write_control(std::uint8_t value, std::uint64_t) override {
    if (ready()) write_control_register(value);
  }

  std::uint8_t read_status(std::uint64_t) override {
    unsigned char v = 0xFF;
    if (!ready() || calls_->ioctl(fd_, PPRSTATUS, &v) < 0) return 0xFF;
    return v;
  }

  bool in_use() const override { return claimed_; }
  bool data_known_at_start() const override { return false; }

  bool emergency_write(std::uint8_t value) noexcept override {
    if (!claimed_) return false;
    write_data_register(value);
    return true;
  }

  bool emergency_write_control(std::uint8_t value) noexcept override {
    if (!claimed_) return false;
    write_control_register(value);
    return true;
  }

 private:
  // The one write of the data register, for the normal path and the signal
  // handler alike: a single ioctl, async-signal-safe.
  void write_data_register(std::uint8_t value) {
    unsigned char v = value;
    calls_->ioctl(fd_, PPWDATA, &v);
  }
  // The kernel's parport driver writes the four line bits of the register
  // (strobe, autofeed, init, select-in) and keeps the rest its own.
  void write_control_register(std::uint8_t value) {
    unsigned char v = value;
    calls_->ioctl(fd_, PPWCONTROL, &v);
  }

  // Opens and claims the node at the port's first use.
  bool ready() {
    if (claimed_) return true;
    if (!refusal_.empty()) return false;
    int fd = calls_->open(node_.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
      refusal_ = open_refusal(node_, errno);
      return false;
    }
    if (int holder = take_lock(calls_, fd); holder > 0) {
      refusal_ = node_ + " is held by another pic8prog (process " + std::to_string(holder) +
                 "): end that one first";
      calls_->close(fd);
      return false;
    }
    // Exclusive access: without it PPCLAIM would block for as long as another
    // driver (lp) holds the port, and the program would hang in a port write.
    // PPEXCL counts only before the first PPCLAIM, which registers the device.
    if (calls_->ioctl(fd, PPEXCL, nullptr) < 0) {
      refusal_ = not_a_port_refusal(node_);
      calls_->close(fd);
      return false;
    }
    if (calls_->ioctl(fd, PPCLAIM, nullptr) < 0) {
      int err = errno;
      refusal_ = claim_refusal(node_, err, calls_->system_root());
      calls_->close(fd);
      return false;
    }
    // fd first: a signal handler that sees claimed_ uses fd_.
    fd_ = fd;
    std::atomic_signal_fence(std::memory_order_release);
    claimed_ = 1;
    return true;
  }

  const PpdevCalls* calls_;
  std::string node_;
  std::string refusal_;  // why the port could not be had; empty until then
  int fd_ = -1;
  volatile sig_atomic_t claimed_ = 0;
};

}  // namespace

const PpdevCalls RealPpdevCalls = {access,     real_open, real_ioctl,
                                   real_fcntl, close,     real_system_root};
const PpdevCalls* ActivePpdevCalls = &RealPpdevCalls;

bool ppdev_node_exists(const std::string& node) {
  return ActivePpdevCalls->access(node.c_str(), F_OK) == 0;
}

std::string ppdev_nodes_present() {
  std::string present;
  for (int minor = 0; minor < PpdevMinors; ++minor) {
    std::string node = "/dev/parport" + std::to_string(minor);
    if (ppdev_node_exists(node)) present += (present.empty() ? "" : ", ") + node;
  }
  return present;
}

std::unique_ptr<LptBackend> ppdev_backend(const std::string& node) {
  if (under_usb(node)) return lpt_none_backend(usb_refusal(node));
  // Only a node that is plainly not there is refused before its first use;
  // every other trouble shows when it is opened.
  if (ActivePpdevCalls->access(node.c_str(), F_OK) != 0 && errno == ENOENT)
    return lpt_none_backend(missing_refusal(node));
  return std::make_unique<PpdevBackend>(node);
}
