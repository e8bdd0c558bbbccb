// Feeds arbitrary bytes to the HEX reader, and the same bytes taken as raw
// program words to the writer, and checks what a load and a save promise.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "files/hex_image.h"
#include "model/device_image.h"

static void check(bool condition) {
  if (!condition) std::abort();
}

static int highest_used_word(int limit) {
  for (int i = limit - 1; i >= 0; --i) {
    if (CodeBuffer[i] != ErasedWord) return i;
  }
  return 0;
}

// Whatever the writer made, its own reader must take back unchanged.
static void check_round_trip(int last) {
  std::uint16_t before[CodeBufferSize];
  std::memcpy(before, CodeBuffer, sizeof before);
  std::uint16_t config = ConfigWord;
  MemoryOutStream out;
  write_hex_image(out, last);
  MemoryInStream in(out.data);
  check(read_hex_image(in) == 0);
  check(ConfigWord == config);
  for (int i = 0; i <= last; ++i) check(CodeBuffer[i] == before[i]);
}

static void fuzz_reader(std::string_view text) {
  reset_device_image();
  MemoryInStream in(text);
  if (read_hex_image(in) != 0) {
    // A refused file leaves no staged bytes behind.
    for (auto word : CodeBuffer) check(word == ErasedWord);
    return;
  }
  check(ConfigWord <= 0x1F);
  for (int i = 1024; i < CodeBufferSize; ++i) check(CodeBuffer[i] == ErasedWord);
  for (int i = 0; i < 1024; ++i) check(CodeBuffer[i] != 0x0EFF);
  check_round_trip(highest_used_word(1024));
}

// Words of any value, as the editors, a device read or a HEX load leave them;
// only 0x0EFF is not restored by design, it reads back erased.
static void fuzz_writer(const std::uint8_t* data, std::size_t size) {
  reset_device_image();
  if (size < 2) return;
  int words = static_cast<int>(size / 2) - 1;
  if (words > CodeBufferSize) words = CodeBufferSize;
  for (int i = 0; i < words; ++i) {
    auto word = static_cast<std::uint16_t>(data[2 + 2 * i] | data[3 + 2 * i] << 8);
    CodeBuffer[i] = word == 0x0EFF ? ErasedWord : word;
  }
  ConfigWord = data[0] & 0x1F;
  int device_words = data[1] & 1 ? 1024 : 512;
  check_round_trip(highest_used_word(device_words));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_reader(std::string_view(reinterpret_cast<const char*>(data), size));
  fuzz_writer(data, size);
  return 0;
}
