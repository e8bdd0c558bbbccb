#pragma once
#include <string>

#include "files/file_image.h"
#include "files/stream.h"

// Saving an image to disk, one procedure for every front end: the screen's
// Save and Save As, and a command line that saves what it read from a device.

// A writer puts the image's words 0 to last, and what else its format holds,
// into a stream (write_hex_image, write_obj_image).
using ImageWriter = void (*)(OutStream& out, const FileImage& image, int last, int device_type);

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

// Asked when the file a save would write exists, with that file's name as
// save_target gives it: true lets the save write over it.
using OverwriteAnswer = bool (*)(const std::string& name);

// Saves image for device_type (Pic12C508 or Pic12C509) to the file name
// stands for, in this order:
//   NothingToSave   when all the device's 512 or 1024 words are erased (the
//                   configuration and the user IDs play no part);
//   WrongExtension  when the name is neither .HEX nor .OBJ;
//   the disk test (SaveFor::Screen): a directory tqwzvo3 made and removed
//   again in the current directory shows a disk that is present and
//   writable.
//   ScratchInTheWay when something of that name exists, else the problem of
//                   the failed make, with disk_test set;
//   Exists          when the file (see save_target) exists and may_overwrite
//                   says no;
//   then words 0 to the last used one are written safely: to a temporary file
//   beside the file (beside a link's target; the link stays), flushed to the
//   disk and renamed over it, so the old file survives any failure.
//   NoDirectory, NoPermission, NotRegular, ReadOnly, DiskFull, WriteFailed
//   or DeviceFault, with errno, when that fails.
// Returns 0 when the file was written, else -1 with problem set. Shows
// nothing and asks only through may_overwrite. A device fault behind the
// problem returned stays pending for disk_error_box; one met by a step whose
// failure is ignored (removing the scratch directory, looking for the file)
// is forgotten.
// SaveFor::CommandLine (the command line's read) saves an image whose words
// are all erased as every word of the device, instead of refusing it, and
// makes no disk test in the current directory: the file's own directory was
// tested by check_save_destination, and is again by the write.
enum class SaveFor { Screen, CommandLine };
// writer, when given, is used whatever the name's extension (a format named
// on the command line).
int save_image_file(const std::string& name, const FileImage& image, int device_type,
                    OverwriteAnswer may_overwrite, FileProblem* problem,
                    SaveFor purpose = SaveFor::Screen, ImageWriter writer = nullptr);
// The words a save writes, 0 to the returned last one: the last used word,
// or for SaveFor::CommandLine every word of an image that is all erased; -1
// when there is nothing to save.
int last_saved_word(const FileImage& image, int device_type, SaveFor purpose);

// Whether a save of name could be written, looked at before there is
// anything to write: WrongExtension, or a temporary file made and removed
// again beside the file a save would write (see save_target), which shows
// that its directory exists, is writable and has room for a file, and that
// the file, if there, is a regular file that may be written (NoDirectory,
// NoPermission, NotRegular, ReadOnly, DiskFull, DeviceFault). An existing
// file is not refused here. 0, or -1 with problem set.
// any_extension: a format was named, so the name's extension is not asked.
int check_save_destination(const std::string& name, FileProblem* problem,
                           bool any_extension = false);
