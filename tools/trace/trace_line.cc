#include "trace_line.h"

#include <charconv>
#include <vector>

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::vector<std::string_view> split_words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_space(line[i])) ++i;
    std::size_t start = i;
    while (i < line.size() && !is_space(line[i])) ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// The whole word as a number in the given base, at most max.
bool parse_number(std::string_view word, int base, std::uint64_t max, std::uint64_t* value) {
  std::uint64_t v = 0;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v, base);
  if (ec != std::errc() || end != word.data() + word.size() || v > max) return false;
  *value = v;
  return true;
}

}  // namespace

TraceLineKind parse_trace_line(std::string_view line, TraceAccess* access, std::string* error) {
  std::vector<std::string_view> words = split_words(line);
  if (words.empty() || words[0][0] == '#') return TraceLineKind::Blank;
  if (words.size() != 4) {
    *error = "expected four fields: microseconds, out or in, port, byte";
    return TraceLineKind::Bad;
  }
  std::uint64_t t = 0, port = 0, value = 0;
  // Times are replayed and dumped in nanoseconds, one microsecond past the
  // last access included.
  if (!parse_number(words[0], 10, UINT64_MAX / 1000 - 1, &t)) {
    *error = "the time is not a number of microseconds";
    return TraceLineKind::Bad;
  }
  if (words[1] != "out" && words[1] != "in") {
    *error = "the second field is neither out nor in";
    return TraceLineKind::Bad;
  }
  if (!parse_number(words[2], 16, 0xFFFF, &port)) {
    *error = "the port is not a hex number up to FFFF";
    return TraceLineKind::Bad;
  }
  if (words[3].size() > 2 || !parse_number(words[3], 16, 0xFF, &value)) {
    *error = "the byte is not one or two hex digits";
    return TraceLineKind::Bad;
  }
  access->t_us = t;
  access->out = words[1] == "out";
  access->port = static_cast<std::uint16_t>(port);
  access->value = static_cast<std::uint8_t>(value);
  return TraceLineKind::Access;
}
