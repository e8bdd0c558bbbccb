#include "programmer/latch.h"

#include "model/device_image.h"
#include "platform/ports/ports.h"

void write_latch() {
  link_latch_written();
  outb(link_port(), PortLatch);
}

void write_latch_clock_low() {
  link_latch_written();
  outb(link_port(), static_cast<std::uint8_t>(PortLatch & ~BoxClock));
}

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
    PortLatch = static_cast<std::uint8_t>(PortLatch & ~BoxDataOutInv);
  else
    PortLatch = static_cast<std::uint8_t>(PortLatch | BoxDataOutInv);
}
