/*
 * Decides whether an I/O address is the start of a parallel port and, if not, words the reason.
 * The ranges of /proc/ioports are parsed first; then the address is compared with the kernel's
 * ports, the PCI cards' parallel ranges and finally the parsed ranges, and the first match settles
 * the answer. An empty string means no objection, so callers must treat text as a refusal.
 */
#include "platform/ports/parallel_ranges.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/ports/port_info.h"

namespace {

// A file that can't be opened gives an empty string, the same as an empty file.
std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string range_text(unsigned start, unsigned end) {
  // Two numbers of up to 8 hex digits, the dash and the final null need 18 bytes. Padding to four
  // digits gives 03f8, the form /proc/ioports uses.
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
    // The kernel indents two spaces per level, so "  03f8-03ff : serial" has depth 1.
    e.depth = static_cast<int>(first / 2);
    unsigned start = 0, end = 0;
    int used = 0;
    // %n stores how many characters were read and isn't counted in the result, hence 2. It is
    // reached only after the colon matches, so used stays 0 on a line without one. For "03f8-03ff
    // : serial" used is 11 and the name starts after it.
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

std::string parallel_io_base_problem(const std::string& root, unsigned base) {
  std::vector<IoportsEntry> ioports = parallel_read_ioports(root);
  bool addresses_shown = false;
  // One nonzero end is enough to show that addresses aren't hidden. A missing or empty file also
  // leaves this false, and the function then raises no objection.
  for (const IoportsEntry& e : ioports) addresses_shown = addresses_shown || e.end != 0;
  if (!addresses_shown) return "";
  char at[16];
  std::snprintf(at, sizeof at, "0x%x", base);
  // The base of a port of the kernel, or of a parallel card's port range:
  // the data register is where the range starts.
  SystemFacts facts = port_info_read_system(root);
  // This comes before the /proc/ioports lookup because it can explain more: with base 0x378 and
  // base_hi 0x778, asking for 0x778 names the port and the base to use instead.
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
  // Nested ranges follow the one around them, so the deeper match replaces the outer; with >= the
  // later of two equally deep matches wins. A parport range counts only from its first address,
  // and an address further inside it is reported as owned.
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
