#include "programmer/latch.h"

#include "model/device_image.h"
#include "platform/ports/ports.h"

void write_latch() { outb(LptBase, PortLatch); }

void write_latch_clock_low() { outb(LptBase, static_cast<std::uint8_t>(PortLatch & ~LatchClock)); }

void set_latch_bits(std::uint8_t mask) {
  PortLatch = static_cast<std::uint8_t>(PortLatch | mask);
  write_latch();
}

void clear_latch_bits(std::uint8_t mask) {
  PortLatch = static_cast<std::uint8_t>(PortLatch & ~mask);
  write_latch();
}

void set_data_out(bool bit) {
  if (bit)
    PortLatch = static_cast<std::uint8_t>(PortLatch & ~LatchDataOutInv);
  else
    PortLatch = static_cast<std::uint8_t>(PortLatch | LatchDataOutInv);
}
