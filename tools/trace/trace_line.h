#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// One line of a PIC8PROG_TRACE file: "1234 out 378 F2", microseconds since
// the trace began, the direction, the port and the byte, both in hex.
struct TraceAccess {
  std::uint64_t t_us = 0;
  bool out = false;
  std::uint16_t port = 0;
  std::uint8_t value = 0;
};

enum class TraceLineKind { Access, Blank, Bad };

// Reads one line (without its line end; a trailing CR is allowed). Blank
// lines and lines starting with '#' are blank. For a bad line *error says
// what was expected.
TraceLineKind parse_trace_line(std::string_view line, TraceAccess* access, std::string* error);
