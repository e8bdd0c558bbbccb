#include "vcd.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "platform/box/box_bits.h"

namespace {

constexpr int WireCount = 6;
const char* const WireNames[WireCount] = {"vdd",  "vpp", "clock", "data_to_chip", "data_from_chip",
                                          "sense"};
enum Wire { Vdd, Vpp, Clock, DataToChip, DataFromChip, Sense };

using Levels = std::array<char, WireCount>;

std::uint16_t base_of(std::uint16_t port) { return static_cast<std::uint16_t>(port & ~3u); }

void set_data_levels(Levels* levels, std::uint8_t d) {
  (*levels)[Vdd] = box_vdd_on(d) ? '1' : '0';
  (*levels)[Vpp] = box_vpp_on(d) ? '1' : '0';
  (*levels)[Clock] = box_clock_high(d) ? '1' : '0';
  if (!box_drives_data(d))
    (*levels)[DataToChip] = 'z';
  else
    (*levels)[DataToChip] = box_data_out_high(d) ? '1' : '0';
}

// Identifiers are printable characters from '!': wire w of base b.
std::string identifier(std::size_t b, int w) {
  std::size_t n = b * WireCount + static_cast<std::size_t>(w);
  std::string id;
  do {
    id += static_cast<char>('!' + n % 94);
    n /= 94;
  } while (n > 0);
  return id;
}

}  // namespace

void write_vcd(std::ostream& out, const std::vector<TraceAccess>& accesses, const char* version) {
  std::vector<std::uint16_t> bases;
  for (const TraceAccess& a : accesses) {
    std::uint16_t b = base_of(a.port);
    if (std::find(bases.begin(), bases.end(), b) == bases.end()) bases.push_back(b);
  }
  std::sort(bases.begin(), bases.end());

  out << "$version pic8prog-trace " << version << " $end\n";
  out << "$timescale 1ns $end\n";
  char scope[16];
  for (std::size_t b = 0; b < bases.size(); ++b) {
    std::snprintf(scope, sizeof scope, "lpt%X", bases[b]);
    out << "$scope module " << scope << " $end\n";
    for (int w = 0; w < WireCount; ++w)
      out << "$var wire 1 " << identifier(b, w) << ' ' << WireNames[w] << " $end\n";
    out << "$upscope $end\n";
  }
  out << "$enddefinitions $end\n";

  // A box is found switched off (0xFF); the status lines are unknown until
  // the host reads them.
  std::vector<Levels> levels(bases.size());
  out << "#0\n$dumpvars\n";
  for (std::size_t b = 0; b < bases.size(); ++b) {
    set_data_levels(&levels[b], BoxOff);
    levels[b][DataFromChip] = 'x';
    levels[b][Sense] = 'x';
    for (int w = 0; w < WireCount; ++w) out << levels[b][w] << identifier(b, w) << '\n';
  }
  out << "$end\n";

  // The trace keeps whole microseconds, and a fast port makes several
  // accesses in one. Spread over their microsecond in their order, 1 ns
  // apart at the least, their edges stay apart in a viewer.
  std::uint64_t stamped = 0;
  for (std::size_t first = 0; first < accesses.size();) {
    std::size_t end = first;
    while (end < accesses.size() && accesses[end].t_us == accesses[first].t_us) ++end;
    std::uint64_t n = end - first;
    for (std::size_t i = first; i < end; ++i) {
      const TraceAccess& a = accesses[i];
      std::uint64_t t_ns = a.t_us * 1000 + (i - first) * 1000 / n;
      std::size_t b = static_cast<std::size_t>(
          std::find(bases.begin(), bases.end(), base_of(a.port)) - bases.begin());
      Levels next = levels[b];
      int reg = a.port & 3;
      if (reg == 0 && a.out) {
        set_data_levels(&next, a.value);
      } else if (reg == 1 && !a.out) {
        next[DataFromChip] = (a.value & BoxDataIn) ? '1' : '0';
        next[Sense] = (a.value & BoxSense) ? '1' : '0';
      }
      for (int w = 0; w < WireCount; ++w) {
        if (next[w] == levels[b][w]) continue;
        if (t_ns != stamped) {
          out << '#' << t_ns << '\n';
          stamped = t_ns;
        }
        out << next[w] << identifier(b, w) << '\n';
      }
      levels[b] = next;
    }
    first = end;
  }
  // The microsecond after the last access closes the dump, so that a viewer
  // shows the final levels too.
  if (!accesses.empty()) out << '#' << (accesses.back().t_us + 1) * 1000 << '\n';
}
