#pragma once
#include "files/file_image.h"
#include "files/stream.h"

// .OBJ word images: raw little-endian 16-bit words from word 0 on, no header,
// no addresses, no configuration word, no user IDs. A high byte holds the
// word's upper four bits in its low nibble; its upper nibble is always 0.

// Reads up to 2048 words into image and ignores anything after them; the
// image never has a configuration word or user IDs. Returns 0, or -1 with
// problem set (ObjBadWord). Touches neither the live image nor the screen.
int read_obj_image(InStream& in, FileImage* image, FileProblem* problem);

// Writes the image's words 0 to last, two bytes each. The device plays no
// part: the format has neither a configuration word nor user IDs.
void write_obj_image(OutStream& out, const FileImage& image, int last, int device_type);
