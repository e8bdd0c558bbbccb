#pragma once
#include <cstdint>

#include "platform/box/box_bits.h"

// Whether a programmer box is switched on, as the port layer sees it in the
// writes to the data registers: on while either supply is on
// (box_supply_on). Output and job control ask it, so that nothing done while
// a box is on can block or stop the program; what had to wait runs right
// after the write that switched the last box off.

// Whether VDD or VPP is on at any port. Async-signal-safe.
bool box_power_on();

// What runs after the write that switched the last box off, in this order:
// the terminal takes back what the screen wrote meanwhile, the output kept
// meanwhile is written, a stop asked for meanwhile is made.
enum class BoxOffStep { Terminal, Output, Stop };
// Sets the step's function (null: nothing); it is called with every box off.
void box_power_when_off(BoxOffStep step, void (*run)());
// Sets what runs before the write that switches the first box on reaches the
// port (null: nothing); box_power_on is already true.
void box_power_when_on(void (*run)());

// For the port layer. A write that switches a supply on counts from before it
// reaches the port, one that switches the last one off from after: a signal that comes
// in between finds the box on.
void box_power_before_write(int lpt_index, std::uint8_t value);
// True when this write switched that port's last supply off.
bool box_power_after_write(int lpt_index, std::uint8_t value);
// After the steps' writes: runs them when every box is off.
void box_power_run_off_steps();
// A port whose backend goes (detached, replaced) is off.
void box_power_forget(int lpt_index);
