#include "files/save_file.h"

#include "files/dos_stream.h"
#include "files/hex_image.h"
#include "files/load_file.h"
#include "files/obj_image.h"
#include "platform/dos/dos.h"

// A name typed in Save As has one dot in its last component; a loaded name
// ends in .hex or .obj, which is how the search matched it, whatever dots come
// before (prog.v2.hex). Either way the name selects the format as it does for
// a load.
ImageWriter image_writer_for(const std::string& name) {
  switch (image_format_of(name)) {
    case ImageFormat::Hex: return write_hex_image;
    case ImageFormat::Obj: return write_obj_image;
    case ImageFormat::None: break;
  }
  return nullptr;
}

SaveTarget save_target(const std::string& name) {
  SaveTarget target;
  target.name = dos_match_case(name.c_str());
  target.exists = dos_exists(target.name.c_str());
  return target;
}

static std::string problem_text(DosSaveProblem problem, int err) {
  switch (problem) {
    case DosSaveNoDirectory: return "No such directory";
    case DosSaveNoPermission: return "No permission in directory";
    case DosSaveNotRegular: return "Not a regular file";
    case DosSaveReadOnly: return "File is read only";
    case DosSaveDiskFull: return "Disk full, file not saved";
    case DosSaveDeviceFault: return dos_critical_text(dos_critical_code(err));
    case DosSaveOk:
    case DosSaveFailed: break;
  }
  return "Write failed, file not saved";
}

std::string save_error_text(int err) { return problem_text(dos_save_problem_of(err), err); }

std::string save_image_file(const std::string& name, ImageWriter writer, int last, bool overwrite) {
  SaveTarget target = save_target(name);
  if (target.exists && !overwrite) return "File exists, not written over";
  int handle = dos_create(target.name.c_str());
  if (handle < 0) return problem_text(dos_save_problem(), dos_last_error());
  DosOutStream out(handle);
  try {
    writer(out, last);
  } catch (...) {
    dos_discard(handle);  // the old file stays; the caller hears why
    throw;
  }
  if (out.failed()) {
    // dos_write remembered the first failure; closing reports it and
    // removes the temporary file.
    dos_close(handle);
    return problem_text(dos_save_problem(), dos_last_error());
  }
  if (dos_close(handle) != 0) return problem_text(dos_save_problem(), dos_last_error());
  return "";
}
