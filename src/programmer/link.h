#pragma once
#include <cstdint>

#include "programmer/latch.h"

// The programmer box at register level: the timer channel 2 delays, the
// supply sequences and the test for the box. The output latch is in
// latch.h, the box's bits in platform/box/box_bits.h.

constexpr int MaxSlowdown = 100;

// A watch on the link's own delays, for a rehearsal that judges them on the
// clock of the ports: begin as a delay starts (before its first timer
// access), end once it has been waited out, with the least it had to last in
// timer ticks. A pulse begins at pulse_timer_start and ends in
// pulse_timer_wait. Null in a normal run, and then it costs one test.
enum class LinkDelayKind { Wait, FrameGap, Pulse };
struct LinkDelayWatch {
  void (*begin)(LinkDelayKind kind);
  void (*end)(LinkDelayKind kind, std::uint32_t minimum_ticks);
};

// What one operation drives the link with.
struct LinkSettings {
  std::uint16_t port = 0;  // the LPT base address of the box
  // Every delay of the link this many times longer (1-MaxSlowdown, --slow),
  // and every clock level inside a frame held (N - 1) us longer, data in
  // sampled as long after the falling edge (hold_level): for a box with slow
  // edges or a long cable. The programming pulse keeps its own length: the
  // chip's cells are rated for it, and its edges are commands, not levels
  // that must settle.
  int slowdown = 1;
  // Null: the watch of the scope around this one, if any, so that one watch
  // can see every job of a longer run (the benchmark's).
  const LinkDelayWatch* watch = nullptr;
};

// The link's state has this one owner. Opened, a scope makes its settings
// the link's and sets timer channel 2 up for the delays: port 0x61's gate
// open and speaker data off (its other bits kept), mode 0 through port 0x43.
// Closed, on every path, it writes back the value port 0x61 had and gives
// the link the settings it found. Scopes nest, each giving back the one
// around it. Outside every scope the link drives port 0, where no box is.
class LinkScope {
 public:
  explicit LinkScope(const LinkSettings& settings);
  ~LinkScope();
  LinkScope(const LinkScope&) = delete;
  LinkScope& operator=(const LinkScope&) = delete;

 private:
  LinkSettings outer_;
  std::uint8_t port61_;
};

// Inside a scope: channel 2 set up again as the scope set it (a bell may
// have reprogrammed it), then power_off. Port 0x61's first value stays the
// scope's to give back.
void timer_init();
void delay_ticks(std::uint16_t n);
// Inside a frame, with --slow N above 1: holds the level just written at
// least (N - 1) us beyond the access itself, for a box with slow edges, a
// long cable or a weak port. At --slow 1 it costs nothing.
void hold_level();
// delay_ticks, but never stretched by the slowdown past most ticks (and
// never shorter than n).
void delay_ticks_at_most(std::uint16_t n, std::uint32_t most);
// Waits until at least 2 ticks of timer channel 2 have passed, reading its
// running count without reloading it, so that a pulse being timed on the same
// channel goes on undisturbed. Writes nothing to the programmer port.
void frame_gap();
// Whether, since the last write to the box, a wait at least as long as
// frame_gap's has been waited out (a delay, or a pulse timed from after
// that write): the next frame then needs no gap of its own.
bool gap_already_waited();
void pulse_timer_start();
void pulse_timer_wait(std::uint16_t n);

// The device needs clock and data held low for 5 us after VPP rises:
// delay_ticks(VppHoldDelay) lasts 6 ticks (5.03 us).
constexpr std::uint16_t VppHoldDelay = 5;

// The longest wait from VDD to VPP, whatever the slowdown: 10100 ticks
// (8.46 ms), below the 9 ms within which the chip wants VPP.
constexpr std::uint32_t VddToVppMostTicks = 10100;

// The chip wants VPP within this long of VDD rising, and power_on tries
// this many times to give it that.
constexpr std::uint64_t VddToVppWithinNs = 9000000;
constexpr int VppLateTries = 3;

// Switches VDD on, checks the sense line, then raises VPP: programming mode.
// PowerOnOk; PowerOnSupplyLost when the sense line stayed low (the box lost
// its supply): VDD is then switched off again at once, and the caller
// reports it. The time from the VDD write to the VPP write is measured on
// the ports' clock: a process preempted in the wait can raise VPP late, when
// a running oscillator may already have moved the program counter. Such an
// entry sends nothing: the box is switched off (VPP first), left to fall,
// and programming mode entered again; PowerOnVppLate after VppLateTries late
// entries, the box off.
enum PowerOnEnd { PowerOnOk = 0, PowerOnSupplyLost = -1, PowerOnVppLate = -2 };
int power_on();
// After PowerOnVppLate: the shortest time from VDD to VPP of its entries.
std::uint64_t vpp_late_ns();
void power_off();
int read_sense();
// 0 when the box answers (its sense line follows VDD), -1 when not;
// *no_supply, when given, tells whether the sense line stayed low with VDD
// switched on, as it does on a box that has no supply of its own.
int detect_programmer(bool* no_supply = nullptr);
