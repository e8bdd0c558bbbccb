#include "cli/commands/cli_info.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <vector>

#include "cli/commands/cli_file_messages.h"
#include "cli/commands/cli_report.h"
#include "cli/options/exit_status.h"
#include "files/load_file.h"
#include "model/checksum.h"
#include "model/device_image.h"
#include "model/devices.h"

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

int run_info(const std::string& file, const DeviceFacts& device, bool json) {
  FileImage image;
  FileProblem problem;
  if (read_image_file(file.c_str(), device.type, &image, &problem) != 0) {
    print_file_problem(file, problem);
    if (json)
      std::printf("%s\n",
                  nlohmann::ordered_json({{"event", "summary"},
                                          {"command", "info"},
                                          {"file", file},
                                          {"result", "bad input"},
                                          {"message", cli_file_message(problem)},
                                          {"status", ExitBadInput}})
                      .dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
                      .c_str());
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
  const bool hex = image_format_of(file) == ImageFormat::Hex;
  const std::uint16_t checksum = image_checksum(image.words, config, ids, device);
  const std::string id = user_id_text(ids);
  const std::string config_hex = hex_text(config, 3);
  const std::string sum = hex_text(checksum, 4);

  const int n = device.words;
  int highest = last_used_file_word(image, CodeBufferSize);
  bool over_12_bits = false;
  for (int a = 0; a <= highest; ++a)
    if (image.words[a] > 0xFFF) over_12_bits = true;
  std::vector<std::string> warnings;
  char text[160];
  if (used == 0) warnings.push_back("no program words: burning this file wastes a chip");
  if (highest >= n) {
    const DeviceFacts* holding = layout_holding(highest);
    std::snprintf(text, sizeof text, "the file holds words up to 0x%03X, past the %s's 0x%03X%s%s",
                  static_cast<unsigned>(highest), device.name, static_cast<unsigned>(n - 1),
                  holding ? ": use -d " : "", holding ? holding->cli_name : "");
    warnings.push_back(text);
  }
  if (image.words[n - 1] != ErasedWord) {
    std::snprintf(text, sizeof text,
                  "the file carries a calibration word at 0x%03X (0x%03X): Program keeps the "
                  "chip's own",
                  static_cast<unsigned>(n - 1), image.words[n - 1]);
    warnings.push_back(text);
  }
  if (over_12_bits) warnings.push_back(WordsAbove12Bits);
  if ((config & ConfigCpOff) == 0)
    warnings.push_back("code protection is on: a programmed chip can't be read back");

  if (json) {
    nlohmann::ordered_json summary = {{"event", "summary"},
                                      {"command", "info"},
                                      {"file", file},
                                      {"format", hex ? "hex" : "obj"},
                                      {"device", device.name},
                                      {"used_words", used},
                                      {"used", ranges},
                                      {"config", config_hex},
                                      {"config_decoded", decoded},
                                      {"config_in_file", image.has_config},
                                      {"id", id},
                                      {"id_in_file", image.has_user_code},
                                      {"checksum", sum},
                                      {"warnings", warnings},
                                      {"result", "ok"},
                                      {"status", ExitOk}};
    std::printf(
        "%s\n",
        summary.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
    return ExitOk;
  }
  std::printf("%s: %s, %d program word%s used: %s\n", file.c_str(),
              hex ? "Intel HEX" : "OBJ word image", used, used == 1 ? "" : "s", ranges.c_str());
  std::printf("config %s: %s%s\n", config_hex.c_str(), decoded,
              image.has_config ? "" : " (not in the file: the default)");
  std::printf("user ID %s%s\n", id.c_str(),
              image.has_user_code ? "" : " (not in the file: the default)");
  std::printf("checksum %s for the %s\n", sum.c_str(), device.name);
  for (const std::string& w : warnings) std::printf("warning: %s\n", w.c_str());
  return ExitOk;
}
