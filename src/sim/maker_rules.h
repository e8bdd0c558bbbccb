#pragma once
#include <cstdint>

#include "sim/maker_watch.h"
#include "sim/rule_log.h"

class SimChip;

// The maker's programming method as rules a host can break, checked when the
// box is set for it (algorithm=maker), at the location the chip stands on.
// The method's attempt is Load Data, a pulse and Read Data; its
// over-programming is pulses without a read after them. So the pulses
// followed by a Read Data are the attempts N, the pulses after the last read
// the over-programming, whatever the reads gave (a trace replayed into a
// chip of its own may not read what the host read):
//   - a Load Data before every Begin Programming;
//   - at most 8 attempts;
//   - after N attempts, K x N further pulses (K 11 unless overprogram=K), or
//     none after the 8th, when the word never read back right;
//   - the configuration word: at least 10 ms of pulses in all, neither
//     attempts nor K x N counted there.
// VPP within 9 ms of VDD is the box's (box.cc).

void sim_maker_load(SimChip* chip);
void sim_maker_begin_pulse(SimChip* chip, std::uint64_t t_ns, SimRuleLog* log);
// A pulse ended; length_ns from Begin to End Programming.
void sim_maker_end_pulse(SimChip* chip, std::uint64_t length_ns);
// Read Data at the chip's address.
void sim_maker_read(SimChip* chip, std::uint64_t t_ns, SimRuleLog* log);
// The chip leaves its location (Increment Address, or the end of programming
// mode): what the location got is judged, and the watch starts afresh.
void sim_maker_leave(SimChip* chip, std::uint64_t t_ns, SimRuleLog* log);
