#pragma once
#include <cstdint>
#include <string>

#include "files/file_image.h"
#include "model/checksum.h"
#include "model/devices.h"

// The image the command line works on: its own, not the screen's records.
struct CliImage {
  FileImage file;
  const DeviceFacts* device = nullptr;
  // The SHA-256 of the bytes that were loaded, taken as they were loaded;
  // empty without a file.
  std::string sha256;
  std::uint16_t checksum() const {
    return image_checksum(file.words, file.config, file.user_code, *device);
  }
};
