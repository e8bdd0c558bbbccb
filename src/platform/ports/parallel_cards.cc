/*
 * Looks a PCI card up in a fixed table by its vendor, device and subsystem ids and gives the
 * numbers of the base address registers behind its parallel ports. The table is scanned from the
 * top and the first row that fits decides, so the order of rows is part of the data. Nothing is
 * read from the system and no state is kept: the caller supplies the four ids, and an empty result
 * means that no row fits.
 */
#include "platform/ports/parallel_cards.h"

namespace {

// PCI ids are 16 bits wide, so this value, one above 0xFFFF, can't collide with an id read from a
// card. The id fields must stay wider than 16 bits to hold it.
constexpr unsigned Any = 0x10000;  // any subsystem id

// Multi-I/O cards of the kernel's parport_serial driver and the base address
// registers of their parallel ports (the first ones are the UARTs on most).
struct MultiIoCard {
  unsigned vendor, device, subvendor, subdevice;
  int bars[2];  // -1: none
};
// Rows with a given subsystem must stand above the Any row of the same device. For 9710:9855,
// subsystem 1000:0022 gives BARs 0 and 2, while any other subsystem falls through to the Any row
// and gives BAR 0 alone; with the Any row first, the second port would be lost.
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

}  // namespace

std::vector<int> parallel_bars_of_card(unsigned vendor, unsigned device, unsigned subvendor,
                                       unsigned subdevice) {
  for (const MultiIoCard& c : MultiIoCards) {
    if (c.vendor != vendor || c.device != device) continue;
    // Any in subvendor alone opens the row to all subsystems; subdevice is then not looked at.
    // Otherwise both must match, and a miss goes on to later rows of the same device.
    if (c.subvendor != Any && (c.subvendor != subvendor || c.subdevice != subdevice)) continue;
    std::vector<int> bars;
    // Drops the -1 filler and keeps the row's order: {2, -1} becomes one entry, {2, 4} two.
    for (int bar : c.bars)
      if (bar >= 0) bars.push_back(bar);
    return bars;
  }
  // Also reached by a known device whose subsystem has no row, such as 9710:9900 with a subsystem
  // other than the three listed.
  return {};
}
