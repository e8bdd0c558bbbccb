#include "files/load_file.h"

#include "files/dos_stream.h"
#include "files/hex_image.h"
#include "files/obj_image.h"
#include "files/stream.h"
#include "platform/ascii.h"
#include "platform/dos/dos.h"

ImageFormat image_format_of(std::string_view name) {
  std::size_t slash = name.find_last_of("/\\");
  std::string_view own = slash == std::string_view::npos ? name : name.substr(slash + 1);
  std::size_t dot = own.rfind('.');
  if (dot == std::string_view::npos) return ImageFormat::None;
  std::string_view extension = own.substr(dot + 1);
  // .ihx is what many assemblers and linkers name their Intel HEX output.
  if (ascii_same_text(extension, "HEX") || ascii_same_text(extension, "IHX"))
    return ImageFormat::Hex;
  if (ascii_same_text(extension, "OBJ")) return ImageFormat::Obj;
  return ImageFormat::None;
}

static int file_problem(FileProblem* problem, FileError kind, int error) {
  *problem = FileProblem{};
  problem->kind = kind;
  problem->error = error;
  return -1;
}

int read_image_file_as(const char* path, ImageFormat format, int device_type, FileImage* image,
                       FileProblem* problem) {
  if (format == ImageFormat::None) {
    return file_problem(problem, FileError::WrongExtension, 0);
  }
  int handle = dos_open_read(path);
  if (handle < 0) {
    return file_problem(problem, FileError::Open, dos_last_error());
  }
  DosInStream in(handle);
  int result = format == ImageFormat::Hex ? read_hex_image(in, device_type, image, problem)
                                          : read_obj_image(in, image, problem);
  // A read that failed made the reader see the file end early: what it took,
  // or the fault it found in a cut-off file, is not the file's.
  if (in.failed()) {
    int error = dos_last_error();
    dos_close(handle);
    return file_problem(problem, FileError::Read, error);
  }
  // Every byte was read: a failing close of a file opened for reading loses
  // nothing.
  dos_close(handle);
  return result;
}

int read_image_file(const char* path, int device_type, FileImage* image, FileProblem* problem) {
  return read_image_file_as(path, image_format_of(path), device_type, image, problem);
}

int read_image_bytes(std::string_view bytes, ImageFormat format, int device_type, FileImage* image,
                     FileProblem* problem) {
  if (format == ImageFormat::None) return file_problem(problem, FileError::WrongExtension, 0);
  MemoryInStream in(bytes);
  return format == ImageFormat::Hex ? read_hex_image(in, device_type, image, problem)
                                    : read_obj_image(in, image, problem);
}
