#pragma once
#include "files/stream.h"

// Intel HEX program files: 8-bit data records with 16-bit byte addresses, each
// 12-bit word as two bytes (low byte first) at byte address 2 x word address,
// and the configuration word in one extra record at byte address 0x1FFE.

// Reads a HEX file into CodeBuffer and ConfigWord. Returns 0, or -1 after its
// message box; a refused file leaves every CodeBuffer entry erased, while a
// configuration record read before the bad line has already set ConfigWord.
int read_hex_image(InStream& in);

// Writes the records for words 0 to last, the configuration record and the
// end record.
void write_hex_image(OutStream& out, int last);
