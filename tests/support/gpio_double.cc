#include "support/gpio_double.h"

#include <errno.h>
#include <linux/gpio.h>
#include <string.h>

#include <deque>
#include <map>

#include "platform/box/box_definition.h"
#include "platform/ports/gpio.h"
#include "platform/ports/ports_test_hooks.h"
#include "sim/box.h"
#include "sim/wired_box.h"

namespace {

struct OpenFile {
  GpioChipDouble* chip;
  bool request = false;  // a line request's fd, not the chip's
  std::vector<unsigned> offsets;
};

std::deque<GpioChipDouble> Chips;  // stable addresses
std::map<int, OpenFile> Files;
std::vector<std::string> Broken;
int NextFd = 200;

constexpr std::uint64_t DirectionFlags = GPIO_V2_LINE_FLAG_INPUT | GPIO_V2_LINE_FLAG_OUTPUT;
constexpr std::uint64_t DriveFlags = GPIO_V2_LINE_FLAG_OPEN_DRAIN | GPIO_V2_LINE_FLAG_OPEN_SOURCE;
constexpr std::uint64_t EdgeFlags = GPIO_V2_LINE_FLAG_EDGE_RISING | GPIO_V2_LINE_FLAG_EDGE_FALLING;
constexpr std::uint64_t BiasFlags = GPIO_V2_LINE_FLAG_BIAS_PULL_UP |
                                    GPIO_V2_LINE_FLAG_BIAS_PULL_DOWN |
                                    GPIO_V2_LINE_FLAG_BIAS_DISABLED;
constexpr std::uint64_t ValidFlags =
    GPIO_V2_LINE_FLAG_ACTIVE_LOW | DirectionFlags | DriveFlags | EdgeFlags | BiasFlags;

int fail(int err) {
  errno = err;
  return -1;
}

bool all_zero(const void* p, std::size_t n) {
  const auto* b = static_cast<const unsigned char*>(p);
  for (std::size_t i = 0; i < n; ++i)
    if (b[i]) return false;
  return true;
}

GpioChipDouble* find_chip(const char* path) {
  for (GpioChipDouble& chip : Chips)
    if (chip.path == path) return &chip;
  return nullptr;
}

int double_open(const char* path, int) {
  GpioChipDouble* chip = find_chip(path);
  if (!chip) return fail(ENOENT);
  if (chip->open_errno) {
    chip->events.push_back("open error");
    return fail(chip->open_errno);
  }
  chip->events.push_back("open");
  Files[NextFd] = OpenFile{chip, false, {}};
  return NextFd++;
}

// gpio_v2_line_flags_validate.
bool flags_valid(std::uint64_t f) {
  if (f & ~ValidFlags) return false;
  if ((f & GPIO_V2_LINE_FLAG_INPUT) && (f & GPIO_V2_LINE_FLAG_OUTPUT)) return false;
  if ((f & EdgeFlags) && !(f & GPIO_V2_LINE_FLAG_INPUT)) return false;
  if ((f & GPIO_V2_LINE_FLAG_OPEN_DRAIN) && (f & GPIO_V2_LINE_FLAG_OPEN_SOURCE)) return false;
  if ((f & DriveFlags) && !(f & GPIO_V2_LINE_FLAG_OUTPUT)) return false;
  if ((f & BiasFlags) && !(f & DirectionFlags)) return false;
  int bias = 0;
  for (std::uint64_t b : {GPIO_V2_LINE_FLAG_BIAS_PULL_UP, GPIO_V2_LINE_FLAG_BIAS_PULL_DOWN,
                          GPIO_V2_LINE_FLAG_BIAS_DISABLED})
    if (f & b) ++bias;
  return bias <= 1;
}

// gpio_v2_line_config_flags and _output_value: the first attribute whose
// mask has the line wins, else the config's own.
std::uint64_t line_flags(const gpio_v2_line_config& c, unsigned i) {
  for (unsigned a = 0; a < c.num_attrs; ++a)
    if (c.attrs[a].attr.id == GPIO_V2_LINE_ATTR_ID_FLAGS && (c.attrs[a].mask >> i) & 1u)
      return c.attrs[a].attr.flags;
  return c.flags;
}

int line_output_value(const gpio_v2_line_config& c, unsigned i) {
  for (unsigned a = 0; a < c.num_attrs; ++a)
    if (c.attrs[a].attr.id == GPIO_V2_LINE_ATTR_ID_OUTPUT_VALUES && (c.attrs[a].mask >> i) & 1u)
      return (c.attrs[a].attr.values >> i) & 1u;
  return 0;
}

// One line of a request taken and set up as the config says.
void take_line(GpioLineDouble& l, const gpio_v2_line_config& c, unsigned i,
               const std::string& consumer) {
  std::uint64_t flags = line_flags(c, i);
  l.requested = true;
  l.consumer = consumer;
  l.active_low = (flags & GPIO_V2_LINE_FLAG_ACTIVE_LOW) != 0;
  // Lines asked for neither direction are taken as they are.
  if (flags & GPIO_V2_LINE_FLAG_OUTPUT) {
    l.output = true;
    l.level = line_output_value(c, i) ^ (l.active_low ? 1 : 0);
  } else if (flags & GPIO_V2_LINE_FLAG_INPUT) {
    l.output = false;
  }
}

bool config_valid(const gpio_v2_line_config& c, unsigned num_lines) {
  if (c.num_attrs > GPIO_V2_LINE_NUM_ATTRS_MAX) return false;
  if (!all_zero(c.padding, sizeof c.padding)) return false;
  for (unsigned a = 0; a < c.num_attrs; ++a)
    if (c.attrs[a].attr.padding) return false;
  if (!all_zero(&c.attrs[c.num_attrs],
                (GPIO_V2_LINE_NUM_ATTRS_MAX - c.num_attrs) * sizeof c.attrs[0]))
    return false;
  for (unsigned i = 0; i < num_lines; ++i)
    if (!flags_valid(line_flags(c, i))) return false;
  return true;
}

int chip_ioctl(GpioChipDouble& chip, unsigned long request, void* arg) {
  auto refuse = [&](const char* what, int err, const char* rule) {
    chip.events.push_back(std::string(what) + (err == EBUSY ? " EBUSY" : " EINVAL"));
    if (rule) Broken.push_back(chip.path + ": " + what + ": " + rule);
    return fail(err);
  };
  if (request == GPIO_GET_CHIPINFO_IOCTL) {
    auto* info = static_cast<gpiochip_info*>(arg);
    memset(info, 0, sizeof *info);
    strncpy(info->name, chip.path.substr(chip.path.rfind('/') + 1).c_str(), sizeof info->name - 1);
    strncpy(info->label, chip.label.c_str(), sizeof info->label - 1);
    info->lines = static_cast<std::uint32_t>(chip.line.size());
    chip.events.push_back("chipinfo");
    return 0;
  }
  if (request == GPIO_V2_GET_LINEINFO_IOCTL) {
    auto* info = static_cast<gpio_v2_line_info*>(arg);
    if (!all_zero(info->padding, sizeof info->padding))
      return refuse("lineinfo", EINVAL, "padding not zero");
    if (info->offset >= chip.line.size()) return refuse("lineinfo", EINVAL, "offset past the chip");
    std::uint32_t offset = info->offset;
    const GpioLineDouble& l = chip.line[offset];
    memset(info, 0, sizeof *info);
    info->offset = offset;
    const std::string& consumer = !l.holder.empty() ? l.holder : l.consumer;
    strncpy(info->consumer, consumer.c_str(), sizeof info->consumer - 1);
    info->flags = (l.output ? GPIO_V2_LINE_FLAG_OUTPUT : GPIO_V2_LINE_FLAG_INPUT) |
                  (l.active_low ? GPIO_V2_LINE_FLAG_ACTIVE_LOW : 0);
    if (!l.holder.empty() || l.requested) info->flags |= GPIO_V2_LINE_FLAG_USED;
    chip.events.push_back("lineinfo " + std::to_string(offset));
    return 0;
  }
  if (request != GPIO_V2_GET_LINE_IOCTL)
    return refuse("ioctl", EINVAL, "not a call the program makes");
  auto* req = static_cast<gpio_v2_line_request*>(arg);
  if (req->num_lines == 0 || req->num_lines > GPIO_V2_LINES_MAX)
    return refuse("request", EINVAL, "1 to 64 lines");
  if (!all_zero(req->padding, sizeof req->padding)) return refuse("request", EINVAL, "padding");
  if (!config_valid(req->config, req->num_lines)) return refuse("request", EINVAL, "bad config");
  std::vector<unsigned> offsets(req->offsets, req->offsets + req->num_lines);
  std::string consumer(req->consumer, strnlen(req->consumer, sizeof req->consumer));
  std::string names;
  // linereq_create takes the lines one by one, each set up (an output
  // driven to its value) before the next is looked at; a refusal frees the
  // lines taken so far, which keep what they were given.
  auto refuse_at = [&](unsigned i, int err, const char* rule) {
    for (unsigned j = 0; j < i; ++j) {
      take_line(chip.line[offsets[j]], req->config, j, consumer);
      chip.line[offsets[j]].requested = false;
      chip.line[offsets[j]].consumer.clear();
    }
    return refuse("request", err, rule);
  };
  for (unsigned i = 0; i < offsets.size(); ++i) {
    if (offsets[i] >= chip.line.size()) return refuse_at(i, EINVAL, "offset past the chip");
    // A line named twice is requested twice: the second finds it taken.
    for (unsigned j = 0; j < i; ++j)
      if (offsets[j] == offsets[i]) return refuse_at(i, EBUSY, "a line named twice");
    const GpioLineDouble& l = chip.line[offsets[i]];
    if (!l.holder.empty() || l.requested) return refuse_at(i, EBUSY, nullptr);
    names += (i ? "," : "") + std::to_string(offsets[i]);
  }
  for (unsigned i = 0; i < offsets.size(); ++i)
    take_line(chip.line[offsets[i]], req->config, i, consumer);
  chip.levels_at_request.clear();
  for (const GpioLineDouble& l : chip.line) chip.levels_at_request.push_back(l.level);
  chip.events.push_back("request " + names);
  req->fd = NextFd;
  Files[NextFd++] = OpenFile{&chip, true, offsets};
  return 0;
}

int request_ioctl(OpenFile& file, unsigned long request, void* arg) {
  GpioChipDouble& chip = *file.chip;
  auto* values = static_cast<gpio_v2_line_values*>(arg);
  auto refuse = [&](int err, const char* rule) {
    chip.events.push_back(err == EPERM ? "values EPERM" : "values EINVAL");
    Broken.push_back(chip.path + ": " + rule);
    return fail(err);
  };
  std::uint64_t mask = values->mask;
  std::uint64_t in_request = file.offsets.size() == 64 ? ~0ull : (1ull << file.offsets.size()) - 1;
  if ((mask & in_request) == 0) return refuse(EINVAL, "values with an empty mask");
  if (request == GPIO_V2_LINE_SET_VALUES_IOCTL) {
    for (unsigned i = 0; i < file.offsets.size(); ++i)
      if ((mask >> i) & 1u && !chip.line[file.offsets[i]].output)
        return refuse(EPERM, "an input line set");
    for (unsigned i = 0; i < file.offsets.size(); ++i) {
      if (!((mask >> i) & 1u)) continue;
      GpioLineDouble& l = chip.line[file.offsets[i]];
      l.level = static_cast<int>((values->bits >> i) & 1u) ^ (l.active_low ? 1 : 0);
    }
    ++chip.sets;
    if (chip.box) chip.box(chip, true);
    return 0;
  }
  if (request == GPIO_V2_LINE_GET_VALUES_IOCTL) {
    if (chip.box) chip.box(chip, false);
    std::uint64_t bits = 0;
    for (unsigned i = 0; i < file.offsets.size(); ++i) {
      if (!((mask >> i) & 1u)) continue;
      const GpioLineDouble& l = chip.line[file.offsets[i]];
      if (l.level ^ (l.active_low ? 1 : 0)) bits |= 1ull << i;
    }
    values->bits = bits;
    ++chip.gets;
    return 0;
  }
  chip.events.push_back("request ioctl EINVAL");
  Broken.push_back(chip.path + ": a line request call the program does not make");
  return fail(EINVAL);
}

int double_ioctl(int fd, unsigned long request, void* arg) {
  auto it = Files.find(fd);
  if (it == Files.end()) {
    Broken.push_back("ioctl on a file that is not open");
    return fail(EBADF);
  }
  OpenFile& file = it->second;
  if (!file.chip->gpio) return fail(ENOTTY);
  return file.request ? request_ioctl(file, request, arg) : chip_ioctl(*file.chip, request, arg);
}

int double_close(int fd) {
  auto it = Files.find(fd);
  if (it == Files.end()) {
    Broken.push_back("close of a file that is not open");
    return fail(EBADF);
  }
  OpenFile& file = it->second;
  if (file.request) {
    // The kernel leaves released lines uncontrolled: some drivers keep them
    // as they were, others return them to their default (input). The double
    // keeps their levels.
    for (unsigned offset : file.offsets) {
      GpioLineDouble& l = file.chip->line[offset];
      l.requested = false;
      l.consumer.clear();
    }
    file.chip->events.push_back("release");
  } else {
    file.chip->events.push_back("close");
  }
  Files.erase(it);
  return 0;
}

const GpioCalls DoubleCalls = {double_open, double_ioctl, double_close};

}  // namespace

GpioChipDouble& gpio_double_add(const std::string& path, unsigned lines) {
  Chips.push_back(GpioChipDouble{});
  Chips.back().path = path;
  Chips.back().line.resize(lines);
  return Chips.back();
}

void gpio_double_clear() {
  Chips.clear();
  Files.clear();
  Broken.clear();
}

void gpio_double_install() { ports_test_use_gpio_calls(&DoubleCalls); }

const std::vector<std::string>& gpio_double_broken_rules() { return Broken; }

int gpio_double_open_files() { return static_cast<int>(Files.size()); }

void gpio_double_wire_sim(GpioChipDouble& chip, const BoxDefinition& box, SimBox& sim) {
  chip.box = [&box, &sim](GpioChipDouble& c, bool wrote) {
    std::uint64_t t = ports_test_now_ns();
    if (wrote) {
      sim.write_data(
          sim_wired_data(box, [&c](const BoxLine& l) { return c.line[l.number].level != 0; }), t);
      return;
    }
    sim_wired_inputs(box, sim.read_status(t),
                     [&c](const BoxLine& l, bool high) { c.line[l.number].level = high ? 1 : 0; });
  };
}
