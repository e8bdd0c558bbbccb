#pragma once
#include <cstdint>
#include <vector>

#include "platform/ports/ports_test_hooks.h"

// A record of the port accesses, kept through the port layer's observer hook.

// Starts recording the given kinds of access (RecordLpt, RecordTimer,
// RecordAll; 0 stops), clearing the record.
void ports_test_record(unsigned what);
const std::vector<PortAccess>& ports_test_accesses();
void ports_test_clear_accesses();
// The values written to a data register, in order, from the record.
std::vector<std::uint8_t> ports_test_data_writes(std::uint16_t data_port);
// The latch commands (0x80 to the timer's control port 0x43) in the record:
// one for every read of channel 2's count.
int ports_test_timer_latches();

// A wait on the timer reads the count at most this many times, so a counter
// that does not move (no gate, a broken timer) still ends it.
constexpr int TimerPollBound = 65535;
