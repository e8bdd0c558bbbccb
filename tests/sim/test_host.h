#pragma once
// A small host for driving the simulated box the way the program does: the
// supply sequences and frames of the programmer link, on a virtual clock
// that moves a fixed step per port access and by whole timer ticks in delays.
#include <cstdint>
#include <vector>

#include "sim/box.h"

struct TestHost {
  explicit TestHost(SimBox* b) : box(b) {}

  SimBox* box;
  std::uint64_t t = 0;
  std::uint64_t step_ns = 1000;  // one port access
  std::uint8_t latch = 0xFF;
  // From the start of Begin Programming to the start of End Programming.
  std::uint64_t pulse_ns = 110000;

  void out(std::uint8_t value) {
    t += step_ns;
    box->write_data(value, t);
  }
  std::uint8_t in() {
    t += step_ns;
    return box->read_status(t);
  }
  void write() { out(latch); }
  void set(std::uint8_t mask) {
    latch |= mask;
    write();
  }
  void clear(std::uint8_t mask) {
    latch &= static_cast<std::uint8_t>(~mask);
    write();
  }
  // At least n + 1 timer ticks of 838.1 ns.
  void delay_ticks(int n) { t += static_cast<std::uint64_t>(n + 1) * 838097 / 1000 + 1; }

  void power_on() {
    clear(0x01);
    clear(0x08);
    delay_ticks(1000);
    clear(0x04);
    delay_ticks(5);  // clock and data held low for 5 us after VPP rose
    set(0x01);
    delay_ticks(1000);
  }
  void power_off() {
    set(0x04);
    delay_ticks(100);
    set(0x08);
    delay_ticks(10000);
  }
  // 0 when the sense line follows VDD.
  int detect_programmer() {
    clear(0x08);
    delay_ticks(10000);
    if ((in() & 0x20) == 0) {
      set(0x08);
      return -1;
    }
    set(0x08);
    delay_ticks(10000);
    return (in() & 0x20) ? -1 : 0;
  }

  void send_bit(int bit) {
    if (bit)
      latch &= static_cast<std::uint8_t>(~0x10);
    else
      latch |= 0x10;
    out(latch & 0xFD);
    out(latch & 0xFD);
    out(latch);
    out(latch);
  }
  void command(int code) {
    clear(0x01);
    for (int i = 0; i < 6; i++) send_bit((code >> i) & 1);
    set(0x01);
  }
  void load_data(std::uint16_t word) {
    command(2);
    clear(0x01);
    for (int i = 0; i < 16; i++) send_bit(((word << 1) >> i) & 1);
    set(0x01);
    delay_ticks(1000);
  }
  // The whole 16-bit frame as read.
  std::uint16_t read_frame() {
    command(4);
    delay_ticks(3);
    std::uint16_t frame = 0;
    for (int i = 0; i < 16; i++) {
      out(latch & 0xFD);
      out(latch & 0xFD);
      out(latch);
      out(latch);
      if (in() & 0x80) frame |= static_cast<std::uint16_t>(1u << i);
    }
    return frame;
  }
  std::uint16_t read_data() { return (read_frame() >> 1) & 0xFFF; }
  void increment() { command(6); }
  void pulse() {
    std::uint64_t start = t;
    command(8);
    if (t < start + pulse_ns) t = start + pulse_ns;
    command(14);
  }
  // Load, pulse, read back until it matches or tries run out; the pulses given.
  int program_word(std::uint16_t word, int tries = 24) {
    for (int n = 1; n <= tries; n++) {
      load_data(word);
      delay_ticks(100);
      pulse();
      delay_ticks(100);
      if (read_data() == word) return n;
    }
    return tries + 1;
  }
  // A fresh visit: off, wait, into programming mode at the configuration word.
  void open_visit() {
    power_off();
    delay_ticks(1000);
    power_on();
  }
  void skip(int count) {
    for (int i = 0; i < count; i++) increment();
  }
};
