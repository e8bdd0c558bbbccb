// Feeds arbitrary bytes to the HEX reader, and the same bytes taken as raw
// program words to the writer, and checks what Load and Save rely on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "files/file_image.h"
#include "files/hex_image.h"
#include "model/device_image.h"
#include "model/model_test_hooks.h"

static void check(bool condition) {
  if (!condition) std::abort();
}

static int highest_used_word(const std::uint16_t* words, int limit) {
  for (int i = limit - 1; i >= 0; --i) {
    if (words[i] != ErasedWord) return i;
  }
  return 0;
}

// Whatever the writer made of the live image for a device, the reader takes
// back unchanged: the words up to last, the configuration and the user code.
static void check_round_trip(int device, int last) {
  static FileImage live;
  take_live_image(&live);
  MemoryOutStream out;
  write_hex_image(out, live, last, device);
  MemoryInStream in(out.data);
  static FileImage image;
  FileProblem problem;
  check(read_hex_image(in, device, &image, &problem) == 0);
  check(image.has_config && image.config == ConfigWord);
  check(image.has_user_code);
  for (int k = 0; k < 4; ++k) check(image.user_code[k] == (UserCode[k] & 0xF));
  for (int i = 0; i <= last; ++i) check(image.words[i] == CodeBuffer[i]);
}

// A live image that a reader must leave alone: no word of it erased.
static void fill_live_image() {
  reset_device_image();
  for (int i = 0; i < CodeBufferSize; ++i) CodeBuffer[i] = static_cast<std::uint16_t>(i % 0x0FFF);
  ConfigWord = 0x15;
  for (int k = 0; k < 4; ++k) UserCode[k] = static_cast<std::uint16_t>(k);
}

static bool live_image_untouched() {
  for (int i = 0; i < CodeBufferSize; ++i) {
    if (CodeBuffer[i] != i % 0x0FFF) return false;
  }
  for (int k = 0; k < 4; ++k) {
    if (UserCode[k] != k) return false;
  }
  return ConfigWord == 0x15;
}

static void fuzz_reader(std::string_view text, int device) {
  fill_live_image();
  static FileImage image;
  FileProblem problem;
  MemoryInStream in(text);
  int result = read_hex_image(in, device, &image, &problem);
  // Accepted or refused, the reader leaves the live image to the caller.
  check(live_image_untouched());
  if (result != 0) {
    check(problem.kind != FileError::None);
    return;
  }
  check(image.config <= 0x1F);
  for (auto nibble : image.user_code) check(nibble <= 0xF);
  for (int i = 1024; i < CodeBufferSize; ++i) check(image.words[i] == ErasedWord);
  // The 12C508's ID words are program words only in a file made for the
  // 12C509, which is read as for that device.
  int read_as = image.made_for_12c509 ? Pic12C509 : device;
  if (read_as == Pic12C508) {
    for (int i = 0x200; i < 0x204; ++i) check(image.words[i] == ErasedWord);
  }
  // Loaded, then saved for the device it was read as, the file reads back
  // the same.
  use_file_image(image);
  check_round_trip(read_as, highest_used_word(CodeBuffer, read_as == Pic12C509 ? 1024 : 512));
}

// Words of any value, as the editors, a device read or a HEX load leave them;
// only 0x0EFF with a byte of the pair not given is erased by the reader, and
// the writer always gives both, so every word comes back.
static void fuzz_writer(const std::uint8_t* data, std::size_t size) {
  reset_device_image();
  if (size < 2) return;
  int words = static_cast<int>(size / 2) - 1;
  if (words > CodeBufferSize) words = CodeBufferSize;
  for (int i = 0; i < words; ++i) {
    CodeBuffer[i] = static_cast<std::uint16_t>(data[2 + 2 * i] | data[3 + 2 * i] << 8);
  }
  ConfigWord = data[0] & 0x1F;
  int device = data[1] & 1 ? Pic12C509 : Pic12C508;
  int device_words = device == Pic12C509 ? 1024 : 512;
  check_round_trip(device, highest_used_word(CodeBuffer, device_words));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  fuzz_reader(text, Pic12C508);
  fuzz_reader(text, Pic12C509);
  fuzz_writer(data, size);
  return 0;
}
