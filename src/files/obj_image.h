#pragma once
#include "files/stream.h"

// .OBJ word images: raw little-endian 16-bit words from word 0 on, no header,
// no addresses, no configuration word. A high byte holds the word's upper
// four bits in its low nibble; its upper nibble is always 0.

// Reads up to 2048 words into CodeBuffer and ignores anything after them.
// Returns 0, or -1 after "Invalid .OBJ file"; CodeBuffer then holds the words
// before the bad one and erased words after it.
int read_obj_image(InStream& in);

// Writes words 0 to last, two bytes each.
void write_obj_image(OutStream& out, int last);
