#include "cli/commands/cli_report.h"

#include <cstdio>

std::string hex_text(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

std::string user_id_text(const std::uint16_t* ids) {
  char text[8];
  std::snprintf(text, sizeof text, "%X%X%X%X", ids[0] & 0xFu, ids[1] & 0xFu, ids[2] & 0xFu,
                ids[3] & 0xFu);
  return text;
}

std::string location_name(const ChipLocation& where) {
  switch (where.kind) {
    case ChipLocation::Kind::Word: return hex_text(static_cast<unsigned>(where.index), 3);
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
