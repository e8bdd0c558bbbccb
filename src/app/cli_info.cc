#include "app/cli_info.h"

#include <cstdio>

#include "app/cli_file_messages.h"
#include "app/command_line.h"
#include "files/load_file.h"
#include "model/checksum.h"
#include "model/device_image.h"

namespace {

// The runs of words that are not erased: "0x000-0x0FF, 0x1FF".
std::string used_ranges(const std::uint16_t* words, int count, int* used) {
  std::string text;
  *used = 0;
  for (int a = 0; a < count;) {
    if (words[a] == ErasedWord) {
      ++a;
      continue;
    }
    int b = a;
    while (b + 1 < count && words[b + 1] != ErasedWord) ++b;
    *used += b - a + 1;
    char run[24];
    if (a == b)
      std::snprintf(run, sizeof run, "0x%03X", static_cast<unsigned>(a));
    else
      std::snprintf(run, sizeof run, "0x%03X-0x%03X", static_cast<unsigned>(a),
                    static_cast<unsigned>(b));
    if (!text.empty()) text += ", ";
    text += run;
    a = b + 1;
  }
  return text.empty() ? "none" : text;
}

}  // namespace

int run_info(const std::string& file, const DeviceFacts& device) {
  FileImage image;
  FileProblem problem;
  if (read_image_file(file.c_str(), device.type, &image, &problem) != 0) {
    print_file_problem(file, problem);
    return ExitBadInput;
  }
  std::uint16_t config = image.has_config ? image.config : 0x00A;
  std::uint16_t ids[4] = {0xF, 0xF, 0xF, 0xF};
  if (image.has_user_code)
    for (int k = 0; k < 4; ++k) ids[k] = image.user_code[k];
  int used = 0;
  std::string ranges = used_ranges(image.words, CodeBufferSize, &used);
  char decoded[64];
  describe_config(config, decoded, sizeof decoded);
  std::printf("%s: %s, %d program word%s used: %s\n", file.c_str(),
              image_format_of(file) == ImageFormat::Hex ? "Intel HEX" : "OBJ word image", used,
              used == 1 ? "" : "s", ranges.c_str());
  std::printf("config 0x%03X: %s%s\n", config, decoded,
              image.has_config ? "" : " (not in the file: the default)");
  std::printf("user ID %X%X%X%X%s\n", ids[0], ids[1], ids[2], ids[3],
              image.has_user_code ? "" : " (not in the file: the default)");
  std::printf("checksum 0x%04X for the %s\n", image_checksum(image.words, config, ids, device),
              device.name);
  const int n = device.words;
  int highest = -1;
  bool over_12_bits = false;
  for (int a = 0; a < CodeBufferSize; ++a) {
    if (image.words[a] == ErasedWord) continue;
    highest = a;
    if (image.words[a] > 0xFFF) over_12_bits = true;
  }
  if (used == 0) std::printf("warning: no program words: burning this file wastes a chip\n");
  if (highest >= n)
    std::printf("warning: the file holds words up to 0x%03X, past the %s's 0x%03X%s\n",
                static_cast<unsigned>(highest), device.name, static_cast<unsigned>(n - 1),
                highest < 1024 && n < 1024 ? ": use -d 12c509" : "");
  if (image.words[n - 1] != ErasedWord)
    std::printf(
        "warning: the file carries a calibration word at 0x%03X (0x%03X): Program keeps "
        "the chip's own\n",
        static_cast<unsigned>(n - 1), image.words[n - 1]);
  if (over_12_bits)
    std::printf("warning: the file holds words above 0xFFF (a record with half a word)\n");
  if ((config & ConfigCpOff) == 0)
    std::printf("warning: code protection is on: a programmed chip can't be read back\n");
  return ExitOk;
}
