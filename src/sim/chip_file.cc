#include "sim/chip_file.h"

#include <cstdio>
#include <vector>

#include "sim/chip.h"
#include "sim/options.h"

namespace {

constexpr int RowWords = 16;

void append_word(std::string* text, unsigned word) {
  char digits[8];
  std::snprintf(digits, sizeof digits, " %03X", word & 0xFFF);
  *text += digits;
}

// Every word of the file has exactly three digits.
int parse_file_word(std::string_view token) {
  return token.size() == 3 ? sim_parse_hex_word(token) : -1;
}

std::vector<std::string_view> split_words(std::string_view line) {
  std::vector<std::string_view> tokens;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) i++;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') i++;
    if (i > start) tokens.push_back(line.substr(start, i - start));
  }
  return tokens;
}

// Reads the words after the first token of a line into out.
int parse_words(const std::vector<std::string_view>& tokens, std::size_t count,
                std::uint16_t* out) {
  if (tokens.size() != count + 1) return -1;
  for (std::size_t i = 0; i < count; i++) {
    int word = parse_file_word(tokens[i + 1]);
    if (word < 0) return -1;
    out[i] = static_cast<std::uint16_t>(word);
  }
  return 0;
}

}  // namespace

std::string sim_chip_text(const SimChip& chip) {
  std::string text = "# pic8prog simulated chip\n";
  text += "device ";
  text += sim_device_name(chip.device, SimNameCase::Lower);
  text += "\nconfig";
  append_word(&text, chip.config);
  text += "\nids";
  for (std::uint16_t id : chip.ids) append_word(&text, id);
  text += "\n";
  for (int row = 0; row < chip.program_words(); row += RowWords) {
    char address[16];
    std::snprintf(address, sizeof address, "%03X", row);
    text += address;
    for (int i = 0; i < RowWords; i++) append_word(&text, chip.program[row + i]);
    text += "\n";
  }
  return text;
}

int sim_chip_parse(std::string_view text, SimChip* chip, std::string* error) {
  // Parsed into a copy, so a bad file leaves the chip as it was.
  SimChip read = *chip;
  int rows = read.program_words() / RowWords;
  int item = 0;  // 0 device, 1 config, 2 ids, 3 + n row n
  int line_number = 0;
  auto fail = [&](const std::string& what) {
    *error = "line " + std::to_string(line_number) + ": " + what;
    return -1;
  };
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    line_number++;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::vector<std::string_view> tokens = split_words(line);
    if (tokens.empty() || tokens[0][0] == '#') continue;
    if (item == 0) {
      if (tokens[0] != "device" || tokens.size() != 2)
        return fail("expected \"device 12c508\" or \"device 12c509\"");
      SimDevice named;
      if (!sim_device_named(tokens[1], &named)) return fail("unknown device");
      if (tokens[1] != sim_device_name(read.device, SimNameCase::Lower))
        return fail("the file holds a " + std::string(tokens[1]) + ", the box is set for a " +
                    sim_device_name(read.device, SimNameCase::Lower));
    } else if (item == 1) {
      if (tokens[0] != "config" || parse_words(tokens, 1, &read.config) != 0)
        return fail("expected \"config\" and one word");
    } else if (item == 2) {
      if (tokens[0] != "ids" || parse_words(tokens, 4, read.ids.data()) != 0)
        return fail("expected \"ids\" and four words");
    } else if (item - 3 < rows) {
      int row = item - 3;
      if (parse_file_word(tokens[0]) != row * RowWords) {
        char expected[48];
        std::snprintf(expected, sizeof expected, "expected the row at %03X", row * RowWords);
        return fail(expected);
      }
      if (parse_words(tokens, RowWords, &read.program[row * RowWords]) != 0)
        return fail("expected an address and 16 words");
    } else {
      return fail("more rows than the device has");
    }
    item++;
  }
  if (item < 3 + rows) {
    line_number++;
    return fail(item < 3 ? "the file ends before the program memory"
                         : "the file ends before the last row");
  }
  read.changed = false;
  *chip = read;
  return 0;
}
