#include "model/checksum.h"

#include "model/device_image.h"

std::uint16_t image_checksum(const std::uint16_t* words, std::uint16_t config,
                             const std::uint16_t* user_code, const DeviceFacts& device) {
  const bool protect = (config & ConfigCpOff) == 0;
  const int end = protect ? 0x40 : device.words - 1;
  unsigned sum = 0;
  for (int a = 0; a < end; ++a) sum += words[a] & 0xFFF;
  if (protect) {
    for (int k = 0; k < 4; ++k) sum += static_cast<unsigned>(user_code[k] & 0xF) << (12 - 4 * k);
  }
  sum += config & 0x1F;
  return static_cast<std::uint16_t>(sum);
}
