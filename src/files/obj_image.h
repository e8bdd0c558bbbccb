#pragma once
#include "files/file_image.h"
#include "files/stream.h"

// .OBJ word images: raw little-endian 16-bit words from word 0 on, no header,
// no addresses, no configuration word, no user IDs. A high byte holds the
// word's upper four bits in its low nibble; its upper nibble is always 0.

// Reads up to 2048 words into image and ignores anything after them; the
// image never has a configuration word or user IDs. Returns 0, or -1 with
// problem set to "Invalid .OBJ file" at (10, 10). Neither touches the live
// image or the screen.
int read_obj_image(InStream& in, FileImage* image, FileProblem* problem);

// Writes CodeBuffer's words 0 to last, two bytes each.
void write_obj_image(OutStream& out, int last);
