#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "programmer/chip_judgement.h"

// The command line's words for what a device operation found.

// value in hex with 0x and at least digits digits: "0x03A".
std::string hex_text(unsigned value, int digits);
// The four user ID nibbles as the command line shows them: "5A3C".
std::string user_id_text(const std::uint16_t* ids);
// "0x03A", "ID 2" or "config".
std::string location_name(const ChipLocation& where);
// Lists locations on standard error, one a line with the chip's and the
// file's word: the first 20, then how many more.
void print_locations(const std::vector<ChipLocation>& locations);
// Lists locations that did not program, with the word each was to take:
// the first 20, then how many more.
void print_unprogrammed(const std::vector<ChipLocation>& locations);
