#include "platform/ports/direct_io.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <string_view>

#include "platform/ports/parallel_ranges.h"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define P8_HAVE_PORT_IO 1
#endif

namespace {

// The data, status and control registers; the control register is written
// only for a box wired to its lines.
constexpr unsigned long LptSpan = 3;

#ifdef P8_HAVE_PORT_IO
int real_ioperm(unsigned long from, unsigned long count, int turn_on) {
  return ioperm(from, count, turn_on);
}
// glibc's outb takes the value first and the port second, the other way round
// from the program's own outb(port, value); named parameters keep them apart.
void real_write_port(std::uint16_t port, std::uint8_t value) { outb(value, port); }
std::uint8_t real_read_port(std::uint16_t port) { return inb(port); }
#else
int real_ioperm(unsigned long, unsigned long, int) {
  errno = ENOSYS;  // no I/O port space outside x86
  return -1;
}
void real_write_port(std::uint16_t, std::uint8_t) {}
std::uint8_t real_read_port(std::uint16_t) { return 0xFF; }
#endif

bool real_is_root() { return geteuid() == 0; }

std::string real_system_root() { return ""; }

std::string real_lockdown() {
  int fd = open("/sys/kernel/security/lockdown", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  char text[128];
  ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  return n > 0 ? std::string(text, static_cast<std::size_t>(n)) : "";
}

// The lockdown file marks the active mode in brackets: "[none] integrity".
bool locked_down(const std::string& lockdown) {
  return !lockdown.empty() && lockdown.find("[none]") == std::string::npos;
}

std::string refusal(std::uint16_t base, int err) {
  char at[32];
  std::snprintf(at, sizeof at, "io at 0x%03X: ", base);
  std::string text = at;
  switch (err) {
    case EPERM:
      // The kernel gives EPERM both to a user without CAP_SYS_RAWIO and to
      // root under lockdown (Secure Boot); the lockdown file tells them apart
      // where it can be read.
      if (locked_down(ActiveDirectIoCalls->lockdown()))
        return text +
               "the kernel is locked down (Secure Boot) and refuses direct port access; "
               "use /dev/parportN (ppdev)";
      if (!ActiveDirectIoCalls->is_root())
        return text + "direct port access needs root; run as root, or use /dev/parportN (ppdev)";
      return text +
             "refused even to root (a locked-down kernel, or no CAP_SYS_RAWIO); "
             "use /dev/parportN (ppdev)";
    case ENOSYS:
      return text + "this kernel or machine has no direct port access; use /dev/parportN (ppdev)";
    default: return text + strerror(err) + "; use /dev/parportN (ppdev)";
  }
}

class DirectIoBackend : public LptBackend {
 public:
  // The backend keeps the calls it was made with, so that the port is given
  // back by the same kernel (or test double) that granted it.
  explicit DirectIoBackend(std::uint16_t base) : calls_(ActiveDirectIoCalls), base_(base) {}
  ~DirectIoBackend() override { calls_->ioperm(base_, LptSpan, 0); }

  std::string notice() const override {
    char text[64];
    std::snprintf(text, sizeof text, "parallel port at 0x%03X (direct I/O)", base_);
    return text;
  }
  void write_data(std::uint8_t value, std::uint64_t) override { calls_->write_port(base_, value); }
  std::uint8_t read_status(std::uint64_t) override {
    return calls_->read_port(static_cast<std::uint16_t>(base_ + 1));
  }
  bool in_use() const override { return true; }
  bool data_known_at_start() const override { return false; }
  bool emergency_write(std::uint8_t value) noexcept override {
    calls_->write_port(base_, value);
    return true;
  }
  // Bits 4 and 5 (interrupt enable, data direction) are always 0: no
  // interrupt, and the data register drives its pins.
  void write_control(std::uint8_t value, std::uint64_t) override { write_control_register(value); }
  bool emergency_write_control(std::uint8_t value) noexcept override {
    write_control_register(value);
    return true;
  }

 private:
  void write_control_register(std::uint8_t value) {
    calls_->write_port(static_cast<std::uint16_t>(base_ + 2),
                       static_cast<std::uint8_t>(value & 0x0F));
  }
  const DirectIoCalls* calls_;
  std::uint16_t base_;
};

}  // namespace

const DirectIoCalls RealDirectIoCalls = {real_ioperm,  real_write_port, real_read_port,
                                         real_is_root, real_lockdown,   real_system_root};
const DirectIoCalls* ActiveDirectIoCalls = &RealDirectIoCalls;

int direct_io_parse_base(const std::string& text, std::uint16_t* base, std::string* why) {
  std::string_view digits = text;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
    digits.remove_prefix(2);
  unsigned value = 0;
  const char* end = digits.data() + digits.size();
  auto [stop, error] = std::from_chars(digits.data(), end, value, 16);
  bool hex = !digits.empty() && digits.size() <= 4 && error == std::errc() && stop == end;
  if (!hex) {
    *why = "io:" + text + ": the base must be a hex port address, e.g. io:0xd010";
    return -1;
  }
  if (value < 0x100 || value > 0xFFFF - (LptSpan - 1)) {
    *why = "io:" + text + ": no parallel port can be there (the base is 0x100 to 0xFFFD)";
    return -1;
  }
  *base = static_cast<std::uint16_t>(value);
  return 0;
}

std::unique_ptr<LptBackend> direct_io_backend(std::uint16_t base) {
  std::string problem = parallel_io_base_problem(ActiveDirectIoCalls->system_root(), base);
  if (!problem.empty()) {
    char at[32];
    std::snprintf(at, sizeof at, "io at 0x%03X: ", base);
    return lpt_none_backend(at + problem +
                            " (io drives only a port that the system lists as parallel; "
                            "pic8prog ports --test shows them)");
  }
  if (ActiveDirectIoCalls->ioperm(base, LptSpan, 1) != 0)
    return lpt_none_backend(refusal(base, errno));
  return std::make_unique<DirectIoBackend>(base);
}
