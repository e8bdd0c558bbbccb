#pragma once
#include <string_view>

#include "files/file_image.h"

// Reading a program file by its name, for the screen's Load and for a
// command line alike. Nothing here shows anything or touches the live image:
// the caller shows or prints the problem, or hands the image to
// use_file_image.

enum class ImageFormat { None, Hex, Obj };

// The format a name selects: the text after the last "." of its last path
// component, "HEX" (or "IHX", Intel HEX too) or "OBJ" in any letter case.
// None for every other name.
ImageFormat image_format_of(std::string_view name);

// Opens path through the DOS layer, reads it in format for device_type
// (Pic12C508 or Pic12C509) and closes it. Returns 0, or -1 with problem set:
// Open, with the errno of the failed open; Read, with its errno, when a read
// failed before the end of the file (a DOS critical error behind it stays
// pending); or the reader's own problem.
int read_image_file_as(const char* path, ImageFormat format, int device_type, FileImage* image,
                       FileProblem* problem);

// The same, in the format that path's name selects. A name that selects none
// is refused with WrongExtension, nothing opened.
int read_image_file(const char* path, int device_type, FileImage* image, FileProblem* problem);

// Reads an image from bytes already in memory (a file that came through a
// pipe), in format (Hex or Obj; None is refused with WrongExtension).
int read_image_bytes(std::string_view bytes, ImageFormat format, int device_type, FileImage* image,
                     FileProblem* problem);
