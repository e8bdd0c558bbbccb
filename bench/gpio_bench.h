#pragma once
#include <cstddef>
#include <cstdint>

struct GpioBenchResult {
  bool ok = false;
  double seconds = 0;
  double minimum_seconds = 0;  // the protocol's delays
  double access_seconds = 0;   // the accesses' own time
  std::size_t broken_rules = 0;
};

// Program (with its Verify) of image, a full PIC12C509, on GPIO lines whose every
// access takes access_us.
GpioBenchResult bench_gpio_program(const std::uint16_t* image, int access_us);
