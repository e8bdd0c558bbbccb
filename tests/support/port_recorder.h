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
