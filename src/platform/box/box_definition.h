#pragma once
#include <string>

#include "platform/box/box_lines.h"

// A programmer box described as data: for each of its signals the line that
// carries it (a bit of the parallel port's data, status or control register,
// or a GPIO line), whether it is active low, and the data register's value
// with the box off. The link speaks to every box in one register-level
// language, the classic box's (box_wiring.h); a definition says where each
// signal of that language is wired.
//
// A definition is a small text, one signal a line, comments with '#':
//
//   vdd        = data 3 low     # pin 5
//   vpp        = data 2 low     # pin 4
//   clock      = data 1 low     # pin 3
//   data-out   = data 4 low     # pin 6
//   data-drive = data 0 low     # pin 2
//   data-in    = status 7 low   # pin 11
//   sense      = status 5       # pin 12
//   off        = 0xFF
//
// A line describes the level on the DB-25 pin (or the GPIO line): `low` means
// the signal is active while the pin is low. The port's own inversions (BUSY
// on status 7; strobe, autofeed and select-in on control 0, 1 and 3) are the
// program's business, never the definition's.

// "vdd", "vpp", "clock", "data-out", "data-drive", "data-in", "sense".
const char* box_signal_name(BoxSignal signal);
// The DB-25 pin of a parallel port line, or 0 when the port has no such line
// (status bits 0-2, control bits 4-7, bits past 7).
int box_db25_pin(BoxPort port, unsigned bit);
// "data 3 (pin 5)", "control 0 (pin 1)", "gpio 17".
std::string box_line_text(const BoxLine& line);

// Reads a definition from text. source names it in messages (the file's
// path). 0, or -1 with *error as "SOURCE:LINE: reason" and *out untouched.
// Refused: a line that is not understood, a signal given twice, a line named
// by two signals, a signal missing, a line the port does not have, an input
// on an output line or the reverse, GPIO lines mixed with parallel port
// lines, and an off value that leaves VDD or VPP on or any other signal active.
int box_definition_parse(const std::string& text, const std::string& source, BoxDefinition* out,
                         std::string* error);

// The box of the program's register-level design: the built-in `classic`.
const BoxDefinition& box_classic();
// Its definition's text, as a file would hold it.
const char* box_classic_text();
// Whether box is wired as the classic box (whatever its name).
bool box_wired_as_classic(const BoxDefinition& box);
