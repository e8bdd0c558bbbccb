#pragma once
#include <string>
#include <vector>

#include "programmer/chip_judgement.h"

// The command line's words for what a device operation found.

// "0x03A", "ID 2" or "config".
std::string location_name(const ChipLocation& where);
// Lists locations on standard error, one a line with the chip's and the
// file's word: the first 20, then how many more.
void print_locations(const std::vector<ChipLocation>& locations);
// Lists locations that did not program, with the word each was to take:
// the first 20, then how many more.
void print_unprogrammed(const std::vector<ChipLocation>& locations);
// What is attached to LPT n, for messages.
std::string cli_port_notice(int lpt);
