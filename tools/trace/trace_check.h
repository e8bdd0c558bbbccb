#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/options.h"
#include "trace_decoder.h"
#include "trace_line.h"

// Replays a trace into the simulated box and chip (src/sim), an account of
// the chip's timing and sequencing rules kept apart from the decoder's own:
// each write of a data register reaches a box of its own per port base at
// the trace's time, so the chip sees the lines' edges when the trace says
// they happened. Status reads are not replayed; they change nothing in the
// box.
//
// The trace keeps whole microseconds, rounded down, so a recorded interval
// is never shorter than the whole microseconds it truly lasted: a trace that
// kept a rule is never reported, but one that broke it by less than a
// microsecond can pass.

struct TraceFinding {
  std::size_t access = 0;  // index of the access on which the chip saw it
  std::uint16_t base = 0;
  std::string rule;   // what the chip saw, e.g. "programming pulse of 95.000 us ..."
  std::string wants;  // what the rule asks for; empty for the log's own last line
};

// Every broken rule, in the order of the accesses: the chip's timing rules,
// and with algorithm Maker the maker's method too (at most 8 attempts, K x N
// further pulses with K overprogram, a Load Data before every Begin
// Programming, 10 ms of pulses on the configuration word, VPP within 9 ms of
// VDD).
std::vector<TraceFinding> trace_check(const std::vector<TraceAccess>& accesses, TraceDevice device,
                                      SimAlgorithm algorithm = SimAlgorithm::Classic,
                                      int overprogram = SimMakerOverprogram);
