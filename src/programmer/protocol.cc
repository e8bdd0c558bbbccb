#include "programmer/protocol.h"

#include "model/device_image.h"
#include "platform/ports/ports.h"
#include "programmer/link.h"

namespace {

// VDD or VPP off: nothing may be clocked into an unpowered device.
bool supply_off() { return (PortLatch & (BoxVddOff | BoxVppOff)) != 0; }

// One clock period with bit on the data pin. Bit 4 changes only in the first
// write, so it is stable across the rise of bit 1 in the middle of the
// period, the edge at which the device takes it.
void send_bit(bool bit) {
  set_data_out(bit);
  write_latch_clock_low();
  write_latch_clock_low();
  hold_level();
  write_latch();
  write_latch();
  hold_level();
}

// The 26 writes of a command frame, with the data pin driven throughout.
void send_frame(std::uint16_t code) {
  clear_latch_bits(BoxDataRelease);
  for (std::uint16_t mask = 0x01; mask <= 0x20; mask = static_cast<std::uint16_t>(mask << 1))
    send_bit((code & mask) != 0);
  set_latch_bits(BoxDataRelease);
}

}  // namespace

void send_command(std::uint16_t code) {
  if (supply_off()) return;
  // After a delay or a pulse the device has had its microsecond already.
  if (!gap_already_waited()) frame_gap();
  send_frame(code);
}

void load_data(std::uint16_t word, std::uint16_t then_ticks) {
  if (supply_off()) return;
  send_command(CmdLoadData);
  frame_gap();
  clear_latch_bits(BoxDataRelease);
  // Start bit, the word from bit 0, stop bits: the word shifted left by one.
  std::uint16_t frame = static_cast<std::uint16_t>(word << 1);
  for (std::uint32_t mask = 0x0001; mask <= 0x8000; mask <<= 1) send_bit((frame & mask) != 0);
  set_latch_bits(BoxDataRelease);
  delay_ticks(static_cast<std::uint16_t>(then_ticks == 0 ? 1000 : 1001 + then_ticks));
}

std::uint16_t read_data() {
  // 0xFFFF is outside the 12-bit range, so a caller can never take it for
  // a word read from the device.
  if (supply_off()) return 0xFFFF;
  send_command(CmdReadData);
  delay_ticks(3);
  std::uint16_t frame = 0;
  const std::uint16_t status = static_cast<std::uint16_t>(link_port() + 1);
  for (std::uint32_t mask = 0x0001; mask <= 0x8000; mask <<= 1) {
    write_latch_clock_low();
    write_latch_clock_low();
    hold_level();
    write_latch();
    write_latch();
    // The chip's data settles after the falling edge: a slow box gets as
    // long again before it is sampled.
    hold_level();
    if (inb(status) & BoxDataIn) frame = static_cast<std::uint16_t>(frame | mask);
  }
  return static_cast<std::uint16_t>((frame >> 1) & 0xFFF);
}

void program_pulse() {
  if (supply_off()) return;
  // The device's pulse runs from the Begin Programming command to the End
  // Programming command, each taken on the sixth clock of its frame. Timing
  // from the end of the Begin frame keeps the pulse at its length however
  // long the two frames take to send: a process preempted inside the first
  // frame would otherwise lose that time from the pulse.
  send_command(CmdBeginProgramming);
  pulse_timer_start();
  pulse_timer_wait(ProgramPulseTicks);
  send_command(CmdEndProgramming);
}
