#pragma once
#include <cstdint>
#include <string>

// The access trace (PIC8PROG_TRACE): one line per access to an LPT data or
// status register, "1234 out 378 F2", microseconds since the trace began.
// Lines are buffered and written out when the buffer fills, when a write
// switches a box's VDD off (the end of a visit), when the notice is taken and
// at close.
//
// While a box is on, a pipe or terminal gets only what it takes at once: the
// rest is kept (up to 32 MB; more stops the trace) and written, in order,
// with every box off, so that no programming pulse waits for a slow reader.
// The signal handler writes only the latest buffer, not what was kept.
//
// A write that fails (a pipe whose reader quit, the file size limit, a full
// disk) stops the trace, never the program: no SIGPIPE or SIGXFSZ is let
// through, the file is cut back to its last whole line, and the reason is
// kept for trace_take_notice.

// A pipe, terminal or socket that takes no bytes for this long stops the
// trace: the program must not wait on a reader that stopped reading, least of
// all with the programming voltage on.
constexpr int TraceStalledReaderMs = 2000;

// 0, or -1 with the reason in *error. stalled_reader_ms is the wait above.
int trace_open(const std::string& path, std::string* error,
               int stalled_reader_ms = TraceStalledReaderMs);
bool trace_active();
// A comment line, "# text", in the order of the accesses.
void trace_comment(const std::string& text);
void trace_access(std::uint64_t t_ns, bool out, std::uint16_t port, std::uint8_t value);
void trace_close();
// Writes out the lines buffered so far (at the end of each visit).
void trace_flush();
// Writes out the lines buffered so far; then, once after the trace stopped,
// "Trace stopped: PATH: REASON", and an empty text every other time.
std::string trace_take_notice();
// From a signal handler: writes the complete lines buffered so far, then one
// line for this access, with async-signal-safe calls only.
void trace_emergency(std::uint64_t t_ns, bool out, std::uint16_t port, std::uint8_t value);
