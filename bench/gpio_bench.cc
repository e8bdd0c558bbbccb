// Program+verify of a full PIC12C509 through the GPIO backend, on the double
// of the kernel's GPIO character device with the simulated box behind it,
// wired by the Raspberry Pi definition, on the real clock: each access (one
// ioctl) held for a given time, as a Pi's GPIO ioctls take about 1-5 us.
#include "gpio_bench.h"

#include <chrono>
#include <cstdio>

#include "model/device_image.h"
#include "model/devices.h"
#include "platform/box/box_definition.h"
#include "platform/ports/gpio.h"
#include "platform/ports/ports.h"
#include "platform/ports/ports_test_hooks.h"
#include "programmer/engine.h"
#include "programmer/link.h"
#include "sim/box.h"
#include "sim/options.h"
#include "support/gpio_double.h"

namespace {

constexpr double TickSeconds = 1.0 / 1193182.0;

// The sum of the delays the link asked for, in timer ticks.
std::uint64_t MinimumTicks = 0;
void delay_begins(LinkDelayKind) {}
void delay_ends(LinkDelayKind, std::uint32_t minimum_ticks) { MinimumTicks += minimum_ticks; }
const LinkDelayWatch SumOfMinimums = {delay_begins, delay_ends};

// Busy: the link's own waits are busy too, and a sleep would be far longer.
void hold(std::chrono::nanoseconds ns) {
  auto end = std::chrono::steady_clock::now() + ns;
  while (std::chrono::steady_clock::now() < end) {
  }
}

}  // namespace

GpioBenchResult bench_gpio_program(const std::uint16_t* image, int access_us) {
  GpioBenchResult result;
  BoxDefinition box;
  std::string error;
  if (box_definition_parse("vdd = gpio 17 low\nvpp = gpio 27 low\nclock = gpio 22 low\n"
                           "data-out = gpio 23 low\ndata-drive = gpio 24 low\n"
                           "data-in = gpio 25 low\nsense = gpio 5\n",
                           "raspberry-pi", &box, &error) != 0)
    return result;
  SimOptions options;
  if (sim_parse_options("chip=12c509", &options, &error) != 0) return result;
  SimBox sim(options);
  ports_test_reset();
  ports_test_use_monotonic_clock();
  gpio_double_clear();
  gpio_double_install();
  GpioChipDouble& chip = gpio_double_add("/dev/gpiochip0", 28);
  gpio_double_wire_sim(chip, box, sim);
  auto wired = chip.box;
  std::chrono::nanoseconds cost(static_cast<long>(access_us) * 1000);
  chip.box = [wired, cost](GpioChipDouble& c, bool wrote) {
    wired(c, wrote);
    hold(cost);
  };
  ports_test_attach(1, gpio_backend("/dev/gpiochip0", box));

  std::uint16_t words[CodeBufferSize];
  const int full = device_facts(Pic12C509).words;
  for (int i = 0; i < CodeBufferSize; ++i) words[i] = i < full ? image[i] : ErasedWord;
  std::uint16_t config = 0x00A;
  std::uint16_t ids[4] = {1, 2, 3, 4};
  DeviceJob job;
  job.op = DeviceOp::Program;
  job.device = &device_facts(Pic12C509);
  job.port = Lpt1Base;
  job.words = words;
  job.config = &config;
  job.user_code = ids;
  job.watch = &SumOfMinimums;
  DeviceProgress face;
  std::uint64_t ticks_before = MinimumTicks;
  auto start = std::chrono::steady_clock::now();
  result.ok = run_device_job(job, face).outcome == DeviceOutcome::Ok;
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.minimum_seconds = static_cast<double>(MinimumTicks - ticks_before) * TickSeconds;
  result.access_seconds = static_cast<double>(chip.sets + chip.gets) * access_us * 1e-6;
  result.broken_rules = sim.rule_log().size();
  ports_close();
  chip.box = nullptr;
  gpio_double_clear();
  ports_test_reset();
  return result;
}
