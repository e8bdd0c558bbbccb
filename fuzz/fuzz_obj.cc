// Feeds arbitrary bytes to the OBJ reader, and the same bytes taken as raw
// program words to the writer, and checks what a load and a save promise.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "files/obj_image.h"
#include "model/device_image.h"

static void check(bool condition) {
  if (!condition) std::abort();
}

static void fuzz_reader(std::string_view bytes) {
  reset_device_image();
  ConfigWord = 0x15;
  MemoryInStream in(bytes);
  int result = read_obj_image(in);
  check(ConfigWord == 0x15);
  for (auto word : CodeBuffer) check(word <= 0x0FFF);
  if (result != 0) return;
  // A loaded file saved again gives back its own bytes, up to 4096.
  std::size_t kept = bytes.size() < 4096 ? bytes.size() : 4096;
  check(kept % 2 == 0);
  for (std::size_t i = kept / 2; i < CodeBufferSize; ++i) check(CodeBuffer[i] == ErasedWord);
  MemoryOutStream out;
  write_obj_image(out, static_cast<int>(kept / 2) - 1);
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
  std::uint16_t expected[CodeBufferSize];
  for (int i = 0; i < CodeBufferSize; ++i) expected[i] = CodeBuffer[i] & 0x0FFF;
  MemoryOutStream out;
  write_obj_image(out, words - 1);
  check(out.data.size() == 2 * static_cast<std::size_t>(words));
  MemoryInStream in(out.data);
  check(read_obj_image(in) == 0);
  for (int i = 0; i < words; ++i) check(CodeBuffer[i] == expected[i]);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_reader(std::string_view(reinterpret_cast<const char*>(data), size));
  fuzz_writer(data, size);
  return 0;
}
