// Placeholder until this command is built: it does nothing yet.
#include "programmer/link.h"

std::uint8_t SavedPort61 = 0;
void timer_init() {}
void timer_restore() {}
void delay_ticks(std::uint16_t) {}
void pulse_timer_start() {}
void pulse_timer_wait(std::uint16_t) {}
void power_on() {}
void power_off() {}
int read_sense() { return 0; }
int detect_programmer() { return 0; }
int find_programmer() { return 0; }
