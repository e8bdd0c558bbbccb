#include "files/obj_image.h"

#include <cstdint>

#include "model/device_image.h"

// The device takes 12 bits of each word; the format keeps the other four 0.
constexpr std::uint16_t ProgramWordMask = 0x0FFF;

int read_obj_image(InStream& in, FileImage* image, FileProblem* problem) {
  clear_file_image(image);
  for (int i = 0; i < CodeBufferSize; ++i) {
    int low = in.get();
    if (low < 0) return 0;
    int high = in.get();
    // A file of odd length has lost the high byte of its last word.
    if (high < 0 || (high & 0xF0) != 0) {
      *problem = FileProblem{};
      problem->kind = FileError::ObjBadWord;
      return -1;
    }
    image->words[i] = static_cast<std::uint16_t>(low + 256 * high);
  }
  return 0;
}

void write_obj_image(OutStream& out, const FileImage& image, int last, int /*device_type*/) {
  for (int i = 0; i <= last && i < CodeBufferSize; ++i) {
    // A word above 0x0FFF (only a HEX file can bring one) has no form the
    // reader accepts; its low 12 bits are what a device would take from it.
    unsigned word = image.words[i] & ProgramWordMask;
    char bytes[2] = {static_cast<char>(word & 0xFF), static_cast<char>(word >> 8)};
    out.put(std::string_view(bytes, 2));
  }
}
