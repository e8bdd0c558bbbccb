#pragma once
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

// What a trace (PIC8PROG_TRACE) of a run tells about the box on LPT1, for the
// tests that need the box's state while the program runs: the trace is
// written out at every write that switches VDD off.

// The writes to LPT1's data register, in order.
inline std::vector<int> lpt1_data_writes(const std::string& trace) {
  std::vector<int> writes;
  std::ifstream in(trace);
  std::string us, dir, port, byte;
  while (in >> us >> dir >> port >> byte)
    if (dir == "out" && port == "378") writes.push_back(std::stoi(byte, nullptr, 16));
  return writes;
}

// How often VDD was switched off (visits ended), and whether it is off at
// the trace's end.
struct Visits {
  int ended = 0;
  bool off_now = true;
};
inline Visits lpt1_visits(const std::string& trace) {
  Visits v;
  bool on = false;
  for (int w : lpt1_data_writes(trace)) {
    bool vdd = (w & 0x08) == 0;
    if (on && !vdd) ++v.ended;
    on = vdd;
  }
  v.off_now = !on;
  return v;
}

// PIC8PROG_LPT1 for a simulated chip (after "sim:" options, e.g.
// "file=chip.txt") whose words 0x000-0x03F each need 20 pulses: about 1.7 s
// of programming in one visit, for a test to act in.
inline std::string slow_sim(const std::string& options) {
  std::string sim = "sim:" + options;
  for (int a = 0; a < 64; ++a) {
    char item[24];
    std::snprintf(item, sizeof item, "%spulses=%x:20", sim.size() > 4 ? "," : "", a);
    sim += item;
  }
  return sim;
}

// An OBJ file of 64 words 0x0AA, for slow_sim's words.
inline void write_slow_words_obj(const std::string& path) {
  std::ofstream obj(path, std::ios::binary);
  for (int a = 0; a < 64; ++a) obj << '\xAA' << '\x00';
}
