#pragma once
#include <cstdint>
#include <string>

// The access trace (PIC8PROG_TRACE): one line per access to an LPT data or
// status register, "1234 out 378 F2", microseconds since the trace began.
// Lines are buffered and written out when the buffer fills and at close.

// 0, or -1 with the reason in *error.
int trace_open(const std::string& path, std::string* error);
bool trace_active();
void trace_access(std::uint64_t t_ns, bool out, std::uint16_t port, std::uint8_t value);
void trace_close();
// From a signal handler: writes the complete lines buffered so far, then one
// line for this access, with write(2) only.
void trace_emergency(std::uint64_t t_ns, bool out, std::uint16_t port, std::uint8_t value);
