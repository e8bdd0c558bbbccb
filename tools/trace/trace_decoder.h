#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sim/options.h"
#include "trace_line.h"

// Decodes the accesses of a port trace the way the chip in the box sees
// them: the supply lines, programming mode, the six-bit commands and the
// sixteen-period data frames taken on the falling clock edge, the address the
// chip stands on and the programming pulses. Only the port and the byte of
// each access matter, so traces of a real box and of the simulated one read
// alike. A port whose low two bits are 0 is a data register, the next one its
// status register; each such base is decoded on its own.

// The chip in the socket, from the simulated chip's own table of the family
// (sim/options.h): the trace tool reads a trace as the chip does, apart from
// the program's table, so that each checks the other. Its program memory
// gives the user IDs' place and where the address counter wraps.
using TraceDevice = SimDevice;

enum class TraceEventKind {
  VddOn,
  VddOff,
  VppOn,
  VppOff,
  ProgrammingMode,    // VPP rose with VDD on and clock and data low
  NoProgrammingMode,  // VPP rose, but not as the chip needs; note says why
  Sense,              // a status read outside the read periods of a frame
  LoadData,
  ReadData,
  IncrementAddress,
  BeginProgramming,
  EndProgramming,
  UnknownCommand,
  CommandCutShort,  // a command frame that did not reach its sixth period
  Ignored,          // an access that carries no line of the box
};

struct TraceEvent {
  std::uint64_t t_us = 0;
  std::uint16_t base = 0;
  TraceEventKind kind = TraceEventKind::Ignored;
  int address = -1;            // where the chip stands (after an Increment Address)
  int word = -1;               // loaded or read; -1 when the frame was cut short
  int periods = 16;            // clock periods the frame got, of 16 (or 6)
  int level = -1;              // sense: 0 or 1
  bool vdd = false;            // sense: whether VDD was on
  int pulse = 0;               // End Programming: pulses at this location so far
  std::uint64_t width_us = 0;  // End Programming: from Begin to End
  int code = -1;               // the command code
  std::string note;
  TraceAccess access;  // ignored: the access itself
};

struct TraceDecoder;

TraceDecoder* trace_decoder_new(TraceDevice device);
void trace_decoder_free(TraceDecoder* decoder);
// Appends the events that this access completes.
void trace_decode(TraceDecoder* decoder, const TraceAccess& access,
                  std::vector<TraceEvent>* events);
// The end of the trace: reports a frame still open.
void trace_decode_end(TraceDecoder* decoder, std::vector<TraceEvent>* events);

// Every event of a whole trace.
std::vector<TraceEvent> trace_decode_all(const std::vector<TraceAccess>& accesses,
                                         TraceDevice device);

// 12C509 when the chip is walked past the user IDs of a 12C508 (0x204) in
// any visit, else 12C508.
TraceDevice trace_infer_device(const std::vector<TraceAccess>& accesses);

// An address as the listing shows it: "FFF (config)", "01A", "200 (ID 0)".
std::string trace_address_text(int address, TraceDevice device);
// One line of the listing: microseconds, the port base, what happened.
// Without times there is no time column and no pulse width, the parts that
// differ between a real box and the simulated one, so that two listings of
// one run compare line by line.
enum class TraceTimes { Shown, Left };
std::string trace_event_text(const TraceEvent& event, TraceDevice device,
                             TraceTimes times = TraceTimes::Shown);
