#pragma once
#include <string>
#include <string_view>

class SimChip;

// The chip file: plain text, one item a line, hex words of three digits.
//
//   # any line that begins with '#' is a comment; blank lines are ignored
//   device 12c508                      or 12c509
//   config FFF                         the configuration word
//   ids FFF FFF FFF FFF                the four user ID locations
//   000 FFF FFF FFF ... (16 words)     program memory, one row per 16 words
//   010 ...
//   1F0 FFF ... FFF C80                the last row ends with the calibration word
//
// The items come in this order and every row of program memory is there
// (0x20 rows on the 12C508, 0x40 on the 12C509, addresses rising by 0x10),
// so a file cut short is refused rather than read as a half-blank chip.

// The chip as the text above. Its layout is fixed: for one device the text
// always has the same length and each word the same place, so a changed word
// can be written over the file's own.
std::string sim_chip_text(const SimChip& chip);
// Reads text into chip, whose device must be the file's; 0, or -1 with
// *error naming the line ("line 7: ...").
int sim_chip_parse(std::string_view text, SimChip* chip, std::string* error);
