#pragma once
#include "files/file_image.h"
#include "files/stream.h"

// Intel HEX program files: 8-bit data records with 16-bit byte addresses, each
// 12-bit word as two bytes (low byte first) at byte address 2 x word address,
// and the configuration word in one extra record at byte address 0x1FFE.
// The four user ID words follow the device's program memory, as assemblers
// place them (gpasm's __IDLOCS): byte addresses 0x400-0x407 for the
// PIC12C508, 0x800-0x807 for the PIC12C509.

// Reads a HEX file into image for device_type (Pic12C508 or Pic12C509, which
// places the user IDs; a file made for the 12C509 is read as for it, see
// FileImage). Returns 0, or -1 with problem set (HexChecksum, HexAddress,
// HexNoData). Touches neither the live image nor the screen.
int read_hex_image(InStream& in, int device_type, FileImage* image, FileProblem* problem);

// Writes the records for the image's words 0 to last, its user ID words
// where device_type has them, its configuration record and the end record;
// the user IDs and the configuration only when the image has them.
void write_hex_image(OutStream& out, const FileImage& image, int last, int device_type);
