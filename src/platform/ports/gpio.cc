#include "platform/ports/gpio.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/gpio.h>
#include <signal.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>

#include "platform/box/box_wiring.h"

namespace {

int real_open(const char* path, int flags) { return open(path, flags); }
int real_ioctl(int fd, unsigned long request, void* arg) { return ioctl(fd, request, arg); }

// The consumer name the kernel shows for the box's lines (gpioinfo, and the
// message another program gets when it asks for one of them).
constexpr char Consumer[] = "pic8prog";

std::string open_refusal(const std::string& chip, int err) {
  switch (err) {
    case ENOENT: return chip + ": no such GPIO chip (gpiodetect lists them)";
    case EACCES:
    case EPERM: return chip + ": permission denied (add yourself to group gpio)";
    case ENODEV:
    case ENXIO: return chip + ": the GPIO chip is gone";
    default: return chip + ": " + strerror(err);
  }
}

std::string signal_text(const BoxDefinition& box, BoxSignal s) {
  const BoxLine& line = box.line(s);
  return "gpio " + std::to_string(line.number) + " (" + box_signal_name(s) + ", " + box.source +
         ":" + std::to_string(line.source_line) + ")";
}

class GpioBackend : public LptBackend {
 public:
  GpioBackend(std::string chip, const BoxDefinition& box)
      : calls_(ActiveGpioCalls), chip_(std::move(chip)), box_(box), lines_(box_gpio_lines(box)) {}

  ~GpioBackend() override {
    // Closing the request releases the lines, last set to the box's off state
    // by the port layer; what the kernel does with them then is its own.
    if (requested_) {
      requested_ = 0;
      calls_->close(fd_);
    }
  }

  std::string notice() const override {
    return refusal_.empty() ? "GPIO box " + box_.name + " on " + chip_ : refusal_;
  }

  void write_data(std::uint8_t value, std::uint64_t) override {
    if (ready()) set_values(value);
  }

  std::uint8_t read_status(std::uint64_t) override {
    if (!ready() || lines_.inputs == 0) return 0xFF;
    gpio_v2_line_values values{};
    values.mask = lines_.inputs;
    if (calls_->ioctl(fd_, GPIO_V2_LINE_GET_VALUES_IOCTL, &values) < 0) return 0xFF;
    return box_gpio_link_status(box_, lines_, values.bits);
  }

  bool in_use() const override { return requested_; }

  bool emergency_write(std::uint8_t value) noexcept override {
    if (!requested_) return false;
    set_values(value);
    return true;
  }

 private:
  // One ioctl: every output line at once. Async-signal-safe.
  void set_values(std::uint8_t latch) {
    gpio_v2_line_values values{};
    values.mask = lines_.outputs;
    values.bits = box_gpio_values(box_, lines_, box_levels_from_latch(latch));
    calls_->ioctl(fd_, GPIO_V2_LINE_SET_VALUES_IOCTL, &values);
  }

  // Requests the lines at the port's first use.
  bool ready() {
    if (requested_) return true;
    if (!refusal_.empty()) return false;
    int chip = calls_->open(chip_.c_str(), O_RDWR | O_CLOEXEC);
    if (chip < 0) {
      refusal_ = open_refusal(chip_, errno);
      return false;
    }
    int fd = request_lines(chip);
    calls_->close(chip);  // the request keeps the lines on its own
    if (fd < 0) return false;
    fd_ = fd;
    std::atomic_signal_fence(std::memory_order_release);
    requested_ = 1;
    return true;
  }

  // The line request's fd, or -1 with refusal_ set.
  int request_lines(int chip) {
    gpiochip_info info{};
    if (calls_->ioctl(chip, GPIO_GET_CHIPINFO_IOCTL, &info) < 0) {
      refusal_ = chip_ + " is not a GPIO character device";
      return -1;
    }
    for (unsigned i = 0; i < lines_.count; ++i) {
      if (lines_.offset[i] < info.lines) continue;
      refusal_ = chip_ + " has " + std::to_string(info.lines) + " lines (0-" +
                 std::to_string(info.lines ? info.lines - 1 : 0) + "), not " +
                 signal_text(box_, lines_.signal[i]);
      return -1;
    }
    gpio_v2_line_request request{};
    for (unsigned i = 0; i < lines_.count; ++i) request.offsets[i] = lines_.offset[i];
    request.num_lines = lines_.count;
    memcpy(request.consumer, Consumer, sizeof Consumer);
    // Outputs unless said otherwise, at the box's off levels from the start.
    gpio_v2_line_config& config = request.config;
    config.flags = GPIO_V2_LINE_FLAG_OUTPUT;
    unsigned n = 0;
    if (lines_.inputs) {
      config.attrs[n].attr.id = GPIO_V2_LINE_ATTR_ID_FLAGS;
      config.attrs[n].attr.flags = GPIO_V2_LINE_FLAG_INPUT;
      config.attrs[n].mask = lines_.inputs;
      ++n;
    }
    config.attrs[n].attr.id = GPIO_V2_LINE_ATTR_ID_OUTPUT_VALUES;
    config.attrs[n].attr.values = box_gpio_values(box_, lines_, box_levels_from_latch(0xFF));
    config.attrs[n].mask = lines_.outputs;
    config.num_attrs = n + 1;
    if (calls_->ioctl(chip, GPIO_V2_GET_LINE_IOCTL, &request) < 0) {
      int err = errno;
      refusal_ = err == EBUSY ? held_refusal(chip)
                              : chip_ + ": cannot have the box's lines: " + strerror(err);
      return -1;
    }
    return request.fd;
  }

  // Which line another holder has, and its name.
  std::string held_refusal(int chip) {
    for (unsigned i = 0; i < lines_.count; ++i) {
      gpio_v2_line_info info{};
      info.offset = lines_.offset[i];
      if (calls_->ioctl(chip, GPIO_V2_GET_LINEINFO_IOCTL, &info) < 0) continue;
      if ((info.flags & GPIO_V2_LINE_FLAG_USED) == 0) continue;
      std::string holder(info.consumer, strnlen(info.consumer, sizeof info.consumer));
      return chip_ + ": " + signal_text(box_, lines_.signal[i]) + " is held by " +
             (holder.empty() ? std::string("the kernel") : "\"" + holder + "\"");
    }
    return chip_ + ": a line of the box is held by another program";
  }

  const GpioCalls* calls_;
  std::string chip_;
  BoxDefinition box_;
  BoxGpioLines lines_;
  std::string refusal_;
  int fd_ = -1;
  volatile sig_atomic_t requested_ = 0;
};

}  // namespace

const GpioCalls RealGpioCalls = {real_open, real_ioctl, close};
const GpioCalls* ActiveGpioCalls = &RealGpioCalls;

std::unique_ptr<LptBackend> gpio_backend(const std::string& chip, const BoxDefinition& box) {
  if (!box.gpio)
    return lpt_none_backend("gpio:" + chip + " drives a box on GPIO lines, and the box " +
                            box.name + " has none (choose a GPIO box with --box)");
  return std::make_unique<GpioBackend>(chip, box);
}
