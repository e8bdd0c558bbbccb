#include "platform/ports/parallel_ranges.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/ports/port_info.h"

namespace {

constexpr unsigned Any = 0x10000;  // any subsystem id

// Multi-I/O cards of the kernel's parport_serial driver and the base address
// registers of their parallel ports (the first ones are the UARTs on most).
struct MultiIoCard {
  unsigned vendor, device, subvendor, subdevice;
  int bars[2];  // -1: none
};
const MultiIoCard MultiIoCards[] = {
    // NetMos / MosChip
    {0x9710, 0x9735, Any, Any, {2, -1}},
    {0x9710, 0x9745, Any, Any, {2, -1}},
    {0x9710, 0x9835, Any, Any, {2, -1}},
    {0x9710, 0x9845, Any, Any, {2, -1}},
    {0x9710, 0x9855, 0x1000, 0x0020, {0, 2}},
    {0x9710, 0x9855, 0x1000, 0x0022, {0, 2}},
    {0x9710, 0x9855, Any, Any, {0, -1}},
    {0x9710, 0x9900, 0xA000, 0x3011, {3, -1}},
    {0x9710, 0x9900, 0xA000, 0x3012, {3, -1}},
    {0x9710, 0x9900, 0xA000, 0x3020, {0, 3}},
    {0x9710, 0x9912, 0xA000, 0x2000, {0, -1}},
    // AFAVLAB / Intek21
    {0x14db, 0x2110, Any, Any, {1, -1}},
    {0x14db, 0x2111, Any, Any, {1, -1}},
    {0x14db, 0x2112, Any, Any, {1, -1}},
    {0x14db, 0x2140, Any, Any, {1, 3}},
    {0x14db, 0x2141, Any, Any, {1, 3}},
    {0x14db, 0x2142, Any, Any, {1, 3}},
    {0x14db, 0x2160, Any, Any, {2, -1}},
    {0x14db, 0x2161, Any, Any, {2, -1}},
    {0x14db, 0x2162, Any, Any, {2, -1}},
    // SIIG
    {0x131f, 0x1010, Any, Any, {3, -1}},
    {0x131f, 0x1011, Any, Any, {3, -1}},
    {0x131f, 0x1012, Any, Any, {3, -1}},
    {0x131f, 0x1034, Any, Any, {4, -1}},
    {0x131f, 0x1035, Any, Any, {4, -1}},
    {0x131f, 0x1036, Any, Any, {4, -1}},
    {0x131f, 0x2040, Any, Any, {2, -1}},
    {0x131f, 0x2041, Any, Any, {1, -1}},
    {0x131f, 0x2042, Any, Any, {1, -1}},
    {0x131f, 0x2060, Any, Any, {1, 3}},
    {0x131f, 0x2061, Any, Any, {1, 3}},
    {0x131f, 0x2062, Any, Any, {1, 3}},
    {0x131f, 0x2080, Any, Any, {2, -1}},
    {0x131f, 0x2081, Any, Any, {2, -1}},
    {0x131f, 0x2082, Any, Any, {2, -1}},
    // Timedia / SUNIX 7168 boards, told apart by their subsystem
    {0x1409, 0x7168, 0x1409, 0x4078, {2, -1}},
    {0x1409, 0x7168, 0x1409, 0x4079, {2, -1}},
    {0x1409, 0x7168, 0x1409, 0x4085, {2, 4}},
    {0x1409, 0x7168, 0x1409, 0x4088, {2, 4}},
    {0x1409, 0x7168, 0x1409, 0x4089, {2, 4}},
    {0x1409, 0x7168, 0x1409, 0x4095, {2, 4}},
    {0x1409, 0x7168, 0x1409, 0x4096, {2, 4}},
    {0x1409, 0x7168, 0x1409, 0x5078, {2, -1}},
    {0x1409, 0x7168, 0x1409, 0x5079, {2, -1}},
    {0x1409, 0x7168, 0x1409, 0x5085, {2, 4}},
    {0x1409, 0x7168, 0x1409, 0x6079, {2, -1}},
    {0x1409, 0x7168, 0x1409, 0x7079, {2, -1}},
    {0x1409, 0x7168, 0x1409, 0x8079, {2, -1}},
    {0x1409, 0x7168, 0x1409, 0x9079, {2, -1}},
    {0x1409, 0x7168, 0x1409, 0xa079, {2, -1}},
    {0x1409, 0x7168, 0x1409, 0xb079, {2, -1}},
    {0x1409, 0x7168, 0x1409, 0xc079, {2, -1}},
    {0x1409, 0x7168, 0x1409, 0xd079, {2, -1}},
    // WCH
    {0x4348, 0x5053, Any, Any, {1, -1}},
    {0x4348, 0x7053, 0x4348, 0x3253, {2, -1}},
    {0x1c00, 0x3050, 0x1c00, 0x3050, {2, -1}},
    {0x1c00, 0x3250, 0x1c00, 0x3250, {2, -1}},
    // Brainboxes (Intashield)
    {0x135a, 0x4100, Any, Any, {3, -1}},
    {0x135a, 0x0bc1, Any, Any, {3, -1}},
    {0x135a, 0x0bc2, Any, Any, {3, -1}},
    {0x135a, 0x0861, Any, Any, {3, -1}},
    {0x135a, 0x0862, Any, Any, {3, -1}},
    {0x135a, 0x0863, Any, Any, {3, -1}},
    {0x135a, 0x0e61, Any, Any, {3, -1}},
    {0x135a, 0x0981, Any, Any, {3, -1}},
    {0x135a, 0x0982, Any, Any, {3, -1}},
    {0x135a, 0x0da0, Any, Any, {3, -1}},
    {0x135a, 0x402c, Any, Any, {3, -1}},
};

std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string range_text(unsigned start, unsigned end) {
  char text[32];
  std::snprintf(text, sizeof text, "%04x-%04x", start, end);
  return text;
}

}  // namespace

std::vector<IoportsEntry> parallel_read_ioports(const std::string& root) {
  std::vector<IoportsEntry> entries;
  std::istringstream lines(read_text(root + "/proc/ioports"));
  std::string line;
  while (std::getline(lines, line)) {
    IoportsEntry e;
    std::size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    e.depth = static_cast<int>(first / 2);
    unsigned start = 0, end = 0;
    int used = 0;
    if (std::sscanf(line.c_str() + first, "%x-%x :%n", &start, &end, &used) != 2 || used == 0)
      continue;
    e.start = start;
    e.end = end;
    e.name = line.substr(first + static_cast<std::size_t>(used));
    std::size_t name_start = e.name.find_first_not_of(' ');
    e.name = name_start == std::string::npos ? "" : e.name.substr(name_start);
    entries.push_back(e);
  }
  return entries;
}

std::vector<int> parallel_bars_of_card(unsigned vendor, unsigned device, unsigned subvendor,
                                       unsigned subdevice) {
  for (const MultiIoCard& c : MultiIoCards) {
    if (c.vendor != vendor || c.device != device) continue;
    if (c.subvendor != Any && (c.subvendor != subvendor || c.subdevice != subdevice)) continue;
    std::vector<int> bars;
    for (int bar : c.bars)
      if (bar >= 0) bars.push_back(bar);
    return bars;
  }
  return {};
}

std::string parallel_io_base_problem(const std::string& root, unsigned base) {
  std::vector<IoportsEntry> ioports = parallel_read_ioports(root);
  bool addresses_shown = false;
  for (const IoportsEntry& e : ioports) addresses_shown = addresses_shown || e.end != 0;
  if (!addresses_shown) return "";
  char at[16];
  std::snprintf(at, sizeof at, "0x%x", base);
  // The base of a port of the kernel, or of a parallel card's port range:
  // the data register is where the range starts.
  SystemFacts facts = port_info_read_system(root);
  for (const ParportFacts& p : facts.ports) {
    if (p.base == base) return "";
    if (p.base_hi != 0 && p.base_hi == base) {
      char port_base[16];
      std::snprintf(port_base, sizeof port_base, "0x%x", p.base);
      return "no parallel port at " + std::string(at) +
             ": it is the extended control register of parport" + std::to_string(p.number) +
             ", whose base is " + port_base;
    }
  }
  for (const PciParallelCard& card : facts.cards)
    for (const IoRange& r : card.io)
      if (r.parallel && r.start == base) return "";
  // The innermost range holding the base names its owner.
  const IoportsEntry* owner = nullptr;
  for (const IoportsEntry& e : ioports) {
    if (base < e.start || base > e.end) continue;
    if (e.name.rfind("parport", 0) == 0 && e.start == base) return "";
    if (!owner || e.depth >= owner->depth) owner = &e;
  }
  std::string why = "no parallel port at " + std::string(at) + ": ";
  if (owner)
    why += range_text(owner->start, owner->end) + " is " + owner->name + " in /proc/ioports";
  else
    why += "/proc/ioports lists nothing there";
  return why;
}
