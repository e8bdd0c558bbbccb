#pragma once
#include <vector>

// The base address registers that hold a multi-I/O card's parallel ports, as
// the kernel's parport_serial driver takes them (BAR numbers 0-5); empty for
// a card it does not know.
std::vector<int> parallel_bars_of_card(unsigned vendor, unsigned device, unsigned subvendor,
                                       unsigned subdevice);
