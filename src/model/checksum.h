#pragma once
#include <cstdint>

#include "model/devices.h"

// The 16-bit checksum that the maker's tools show for an image or a chip of
// the 12-bit parts, the number production staff compare.
//   Without code protection: program words 0 to N-2 (the calibration word
//   left out, erased words counted as 0xFFF), plus the configuration word's
//   five bits.
//   With code protection: words 0x000-0x03F, plus the four user ID nibbles
//   read as one 16-bit number (the first ID the most significant), plus the
//   configuration word's five bits.
std::uint16_t image_checksum(const std::uint16_t* words, std::uint16_t config,
                             const std::uint16_t* user_code, const DeviceFacts& device);
