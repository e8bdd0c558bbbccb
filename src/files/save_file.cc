#include "files/save_file.h"

#include <cerrno>

#include "files/dos_stream.h"
#include "files/hex_image.h"
#include "files/load_file.h"
#include "files/obj_image.h"
#include "model/devices.h"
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

constexpr const char* ScratchDirectory = "tqwzvo3";

// A device fault met by a call whose failure the save ignores must not
// surface later under an unrelated failure.
static void forget_device_fault() { CriticalErrorPending = 0; }

static FileError save_error(DosSaveProblem problem) {
  switch (problem) {
    case DosSaveNoDirectory: return FileError::NoDirectory;
    case DosSaveNoPermission: return FileError::NoPermission;
    case DosSaveNotRegular: return FileError::NotRegular;
    case DosSaveReadOnly: return FileError::ReadOnly;
    case DosSaveDiskFull: return FileError::DiskFull;
    case DosSaveDeviceFault: return FileError::DeviceFault;
    case DosSaveOk:
    case DosSaveFailed: break;
  }
  return FileError::WriteFailed;
}

static int refuse(FileProblem* problem, FileError kind, int error = 0, bool disk_test = false) {
  *problem = FileProblem{};
  problem->kind = kind;
  problem->error = error;
  problem->disk_test = disk_test;
  return -1;
}

// The last failed create, write or close of the save, as the DOS layer
// classified it.
static int refuse_save(FileProblem* problem) {
  return refuse(problem, save_error(dos_save_problem()), dos_last_error());
}

int last_saved_word(const FileImage& image, int device_type, SaveFor purpose) {
  const int words = device_facts(device_type).words;
  int last = last_used_file_word(image, words);
  if (last < 0 && purpose == SaveFor::CommandLine) last = words - 1;
  return last;
}

int save_image_file(const std::string& name, const FileImage& image, int device_type,
                    OverwriteAnswer may_overwrite, FileProblem* problem, SaveFor purpose,
                    ImageWriter writer) {
  int last = last_saved_word(image, device_type, purpose);
  if (last < 0) return refuse(problem, FileError::NothingToSave);
  // Refused before anything is made, asked or emptied.
  if (writer == nullptr) writer = image_writer_for(name);
  if (writer == nullptr) return refuse(problem, FileError::WrongExtension);

  if (purpose == SaveFor::Screen) {
    if (dos_make_dir(ScratchDirectory) != 0) {
      int err = dos_last_error();
      if (err == EEXIST) return refuse(problem, FileError::ScratchInTheWay, err, true);
      return refuse(problem, save_error(dos_save_problem_of(err)), err, true);
    }
    if (dos_remove_dir(ScratchDirectory) != 0) forget_device_fault();
  }

  // A name that exists in another letter case is that file, as on DOS; the
  // question names the file that would be written over.
  SaveTarget target = save_target(name);
  forget_device_fault();
  if (target.exists && !may_overwrite(target.name)) return refuse(problem, FileError::Exists);

  int handle = dos_create(target.name.c_str());
  if (handle < 0) return refuse_save(problem);
  DosOutStream out(handle);
  try {
    writer(out, image, last, device_type);
  } catch (...) {
    dos_discard(handle);  // the old file stays; the caller hears why
    throw;
  }
  if (out.failed()) {
    // dos_write remembered the first failure; closing reports it and
    // removes the temporary file.
    dos_close(handle);
    return refuse_save(problem);
  }
  if (dos_close(handle) != 0) return refuse_save(problem);
  return 0;
}

int check_save_destination(const std::string& name, FileProblem* problem, bool any_extension) {
  if (!any_extension && image_writer_for(name) == nullptr)
    return refuse(problem, FileError::WrongExtension);
  SaveTarget target = save_target(name);
  forget_device_fault();
  // The save's own first step, abandoned: its temporary file is made in the
  // file's directory and removed again, the file itself untouched.
  int handle = dos_create(target.name.c_str());
  if (handle < 0) return refuse_save(problem);
  dos_discard(handle);
  return 0;
}
