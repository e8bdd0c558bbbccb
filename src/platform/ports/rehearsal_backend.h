#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A rehearsal on a real port: every write of the run goes out on the port's
// wires with VPP held off (data bit 2 forced to 1, so the chip in the socket
// never enters programming mode), and the same write, VPP as the program
// asked, goes to a simulated box with a blank chip, whose status register is
// what the program reads. The program therefore runs exactly the sequence a
// blank chip would get, and the simulated chip judges it by its rules.

// Wraps what is attached to LPT n (1 or 2) in a rehearsal with a simulated
// box made from sim_options (the text after "sim:", such as "chip=12c509").
// 0, or -1 with why in *error: options refused, or a rehearsal there already.
int ports_rehearse(int lpt, const std::string& sim_options, std::string* error);

struct RehearsalPortReport {
  bool rehearsing = false;  // a rehearsal is on the port
  // Every timing or sequencing rule the run broke, as the simulated chip saw it.
  std::vector<std::string> broken_rules;
  std::uint64_t status_reads = 0;
  // Reads whose sense line (status bit 5) on the real port was not what the
  // simulated box's was: VDD that did not reach the sense line, or no box.
  std::uint64_t sense_disagreed = 0;
  // The longest programming pulse as the simulated chip took it on its pins,
  // from Begin to End Programming; 0 when there was none.
  std::uint64_t longest_pulse_ns = 0;
};
RehearsalPortReport ports_rehearsal_report(int lpt);
