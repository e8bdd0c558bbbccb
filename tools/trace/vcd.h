#pragma once
#include <cstdint>
#include <ostream>
#include <vector>

#include "trace_line.h"

// A Value Change Dump (IEEE 1364) of the box's lines, in nanoseconds, one
// scope per port base ("lpt378") with one wire per line:
//   vdd, vpp         1 while the supply is switched on (data bits 3, 2 low)
//   clock            the device's clock pin, the inverse of data bit 1
//   data_to_chip     the inverse of data bit 4 while bit 0 is 0; z while the
//                    box releases the pin
//   data_from_chip   status bit 7 as the host read it (x until the first read)
//   sense            status bit 5 as the host read it (x until the first read)
// The accesses of one microsecond are spread over it in their order (n of
// them 1000 / n ns apart), so that each keeps an edge of its own; beyond
// 1000 in one microsecond some share a time stamp, still in their order.
void write_vcd(std::ostream& out, const std::vector<TraceAccess>& accesses, const char* version);
