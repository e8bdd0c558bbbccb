#pragma once
#include <string>

#include "files/stream.h"

// Saving an image to disk, one engine for every front end: the screen's Save
// and Save As, and a command line that saves what it read from a device.

// A writer puts words 0 to last of the image into a stream
// (write_hex_image, write_obj_image).
using ImageWriter = void (*)(OutStream& out, int last);

// The writer that the name's extension selects, the text after the last "."
// of its last component in any letter case: "HEX" write_hex_image, "OBJ"
// write_obj_image; nullptr for any other name.
ImageWriter image_writer_for(const std::string& name);

// The file a save of name writes: name itself, or, when nothing has exactly
// that name, the file in the same directory whose name differs from it only
// in letter case (the name keeps its directories as given).
struct SaveTarget {
  std::string name;
  bool exists = false;
};
SaveTarget save_target(const std::string& name);

// Writes words 0 to last with writer into the file name stands for (see
// save_target), safely: the content goes to a temporary file beside the file
// (beside a link's target; the link stays), is flushed to the disk and
// renamed over it, so the old file survives any failure. An existing file is
// written over only when overwrite is set. Returns "" when the file was
// written, else the problem in the words the screen shows it:
//   "File exists, not written over"    (overwrite not set)
//   "No such directory"                 "No permission in directory"
//   "Not a regular file"                "File is read only"
//   "Disk full, file not saved"         "Write failed, file not saved"
//   a disk fault's own text ("Disk is write protected", ...), which also went
//   through the critical-error hook.
// Shows nothing and asks nothing.
std::string save_image_file(const std::string& name, ImageWriter writer, int last, bool overwrite);

// The text of save_image_file for the errno of a failed file or directory
// call (the screen's disk test uses it for its scratch directory).
std::string save_error_text(int err);
