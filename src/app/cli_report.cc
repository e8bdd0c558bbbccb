#include "app/cli_report.h"

#include <cstdio>

#include "platform/ports/ports.h"

std::string location_name(const ChipLocation& where) {
  char text[16];
  switch (where.kind) {
    case ChipLocation::Kind::Word:
      std::snprintf(text, sizeof text, "0x%03X", static_cast<unsigned>(where.index));
      return text;
    case ChipLocation::Kind::UserId: return "ID " + std::to_string(where.index);
    case ChipLocation::Kind::Config: break;
  }
  return "config";
}

void print_locations(const std::vector<ChipLocation>& locations) {
  constexpr std::size_t Shown = 20;
  for (std::size_t i = 0; i < locations.size() && i < Shown; ++i)
    std::fprintf(stderr, "  %-7s chip 0x%03X, file 0x%03X\n", location_name(locations[i]).c_str(),
                 locations[i].chip, locations[i].image);
  if (locations.size() > Shown) std::fprintf(stderr, "  and %zu more\n", locations.size() - Shown);
}

void print_unprogrammed(const std::vector<ChipLocation>& locations) {
  constexpr std::size_t Shown = 20;
  for (std::size_t i = 0; i < locations.size() && i < Shown; ++i)
    std::fprintf(stderr, "  %-7s file 0x%03X\n", location_name(locations[i]).c_str(),
                 locations[i].image);
  if (locations.size() > Shown) std::fprintf(stderr, "  and %zu more\n", locations.size() - Shown);
}

std::string cli_port_notice(int lpt) { return ports_lpt_notice(lpt); }
