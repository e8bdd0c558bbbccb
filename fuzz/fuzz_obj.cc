// Feeds arbitrary bytes to the OBJ reader, and the same bytes taken as raw
// program words to the writer, and checks what Load and Save rely on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "files/file_image.h"
#include "files/obj_image.h"
#include "model/device_image.h"
#include "model/model_test_hooks.h"

static void check(bool condition) {
  if (!condition) std::abort();
}

static void fuzz_reader(std::string_view bytes) {
  reset_device_image();
  for (auto& word : CodeBuffer) word = 0x0123;
  ConfigWord = 0x15;
  static FileImage image;
  FileProblem problem;
  MemoryInStream in(bytes);
  int result = read_obj_image(in, &image, &problem);
  // Accepted or refused, the reader leaves the live image to the caller.
  for (auto word : CodeBuffer) check(word == 0x0123);
  check(ConfigWord == 0x15);
  if (result != 0) return;
  check(!image.has_config && !image.has_user_code);
  for (auto word : image.words) check(word <= 0x0FFF);
  // A loaded file saved again gives back its own bytes, up to 4096.
  std::size_t kept = bytes.size() < 4096 ? bytes.size() : 4096;
  check(kept % 2 == 0);
  for (std::size_t i = kept / 2; i < CodeBufferSize; ++i) check(image.words[i] == ErasedWord);
  MemoryOutStream out;
  write_obj_image(out, image, static_cast<int>(kept / 2) - 1, Pic12C508);
  check(out.data == bytes.substr(0, kept));
}

// Every word the writer is given, whatever its upper bits, must come back as
// the 12 bits a device would take from it.
static void fuzz_writer(const std::uint8_t* data, std::size_t size) {
  reset_device_image();
  int words = static_cast<int>(size / 2);
  if (words > CodeBufferSize) words = CodeBufferSize;
  for (int i = 0; i < words; ++i) {
    CodeBuffer[i] = static_cast<std::uint16_t>(data[2 * i] | data[2 * i + 1] << 8);
  }
  static FileImage live;
  take_live_image(&live);
  MemoryOutStream out;
  write_obj_image(out, live, words - 1, Pic12C508);
  check(out.data.size() == 2 * static_cast<std::size_t>(words));
  MemoryInStream in(out.data);
  static FileImage image;
  FileProblem problem;
  check(read_obj_image(in, &image, &problem) == 0);
  for (int i = 0; i < words; ++i) check(image.words[i] == (CodeBuffer[i] & 0x0FFF));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_reader(std::string_view(reinterpret_cast<const char*>(data), size));
  fuzz_writer(data, size);
  return 0;
}
