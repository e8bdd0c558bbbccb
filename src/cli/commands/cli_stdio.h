#pragma once
#include <string>
#include <string_view>

#include "cli/options/cli_options.h"
#include "files/file_image.h"
#include "files/load_file.h"

// "-" as a file: standard input for program, verify and info, standard
// output for read, as other tools take it. A "-" is Intel HEX unless
// --format says obj; a name's extension gives way to --format.

bool is_standard_stream(const std::string& file);
// The file as messages name it: the name, or "standard input" / "standard
// output" for "-".
std::string file_label(const std::string& file, bool output);
// The format a file is read or written in: the one named (--format), else
// HEX for "-", else the one its extension selects (None for neither).
ImageFormat file_format(const std::string& file, NamedFormat named);

// Reads the image of file (a name, or "-": all of standard input) in format
// for device_type, with the SHA-256 of exactly the bytes read. 0, or -1 with
// *problem (a file's problem) or *why (said as it stands) set.
int read_program_file(const std::string& file, ImageFormat format, int device_type,
                      FileImage* image, std::string* sha256, FileProblem* problem,
                      std::string* why);

// Whether standard output can take an image in format, as far as it can be
// known before anything is written: "" or why not.
std::string standard_output_problem(ImageFormat format);
// Writes bytes to standard output whole, waiting for it as write(2) does
// (only ever called with every box off). false when it failed.
bool write_standard_output(std::string_view bytes);
