#include "trace_decoder.h"

#include <cstdio>
#include <memory>

#include "platform/box/box_bits.h"
#include "programmer/protocol.h"

namespace {

constexpr int ConfigAddress = 0xFFF;
constexpr int CommandPeriods = 6;
constexpr int DataPeriods = 16;
constexpr std::uint64_t MinPulseUs = 100;
// Frame bits 1-12 carry the word.
constexpr std::uint32_t WordBits = 0x1FFE;

enum class Frame { Command, LoadData, ReadData };

// One port base: the byte last written and the chip as it follows it.
struct Line {
  std::uint16_t base = 0;
  std::uint8_t data = BoxOff;  // a box is found switched off
  bool programming = false;
  int address = ConfigAddress;
  Frame frame = Frame::Command;
  int periods = 0;            // falling clock edges of the current frame
  std::uint32_t bits = 0;     // frame bits taken, least significant first
  std::uint32_t have = 0;     // read frames: the bits that were sampled
  bool sample_due = false;    // read frames: a falling edge not yet sampled
  std::uint64_t frame_t = 0;  // when the frame's command was taken
  int frame_address = 0;
  bool pulse_on = false;
  std::uint64_t pulse_t = 0;
  int pulses = 0;  // at this location
  std::uint64_t last_t = 0;
};

bool vdd_on(std::uint8_t d) { return box_vdd_on(d); }
bool vpp_on(std::uint8_t d) { return box_vpp_on(d); }
int clock_level(std::uint8_t d) { return box_clock_high(d) ? 1 : 0; }
bool box_drives(std::uint8_t d) { return box_drives_data(d); }
// What the box puts on the data pin while it drives it, else the pull-up
// (the chip drives only in the read periods).
int data_level(std::uint8_t d) {
  if (box_drives(d)) return box_data_out_high(d) ? 1 : 0;
  return 1;
}

// The user IDs follow program memory; the address counter wraps at twice its
// size.
int id_base(TraceDevice device) { return sim_program_words(device); }
int address_top(TraceDevice device) { return 2 * sim_program_words(device) - 1; }

}  // namespace

struct TraceDecoder {
  TraceDevice device;
  std::vector<Line> lines;
};

namespace {

Line& line_for(TraceDecoder* d, std::uint16_t base) {
  for (Line& line : d->lines)
    if (line.base == base) return line;
  d->lines.push_back(Line{});
  d->lines.back().base = base;
  return d->lines.back();
}

TraceEvent event_at(const Line& line, std::uint64_t t, TraceEventKind kind) {
  TraceEvent e;
  e.t_us = t;
  e.base = line.base;
  e.kind = kind;
  e.address = line.address;
  return e;
}

void start_frame(Line* line, Frame frame) {
  line->frame = frame;
  line->periods = 0;
  line->bits = 0;
  line->have = 0;
  line->sample_due = false;
}

void end_read(Line* line, std::vector<TraceEvent>* events) {
  TraceEvent e = event_at(*line, line->frame_t, TraceEventKind::ReadData);
  e.address = line->frame_address;
  e.periods = line->periods;
  if ((line->have & WordBits) == WordBits) e.word = static_cast<int>((line->bits >> 1) & 0xFFF);
  events->push_back(e);
  start_frame(line, Frame::Command);
}

// A frame that the end of programming mode or of the trace interrupts.
void cut_frame(Line* line, std::vector<TraceEvent>* events) {
  if (line->frame == Frame::ReadData) {
    end_read(line, events);
  } else if (line->frame == Frame::LoadData) {
    TraceEvent e = event_at(*line, line->frame_t, TraceEventKind::LoadData);
    e.address = line->frame_address;
    e.periods = line->periods;
    events->push_back(e);
  } else if (line->periods > 0) {
    TraceEvent e = event_at(*line, line->last_t, TraceEventKind::CommandCutShort);
    e.periods = line->periods;
    events->push_back(e);
  }
  start_frame(line, Frame::Command);
}

void increment_address(Line* line, TraceDevice device) {
  // The configuration word lies outside the counter: the next location is
  // program address 0, and the top of the counter wraps to 0.
  if (line->address == ConfigAddress || line->address >= address_top(device))
    line->address = 0;
  else
    line->address++;
  line->pulses = 0;
}

void run_command(Line* line, int code, std::uint64_t t, TraceDevice device,
                 std::vector<TraceEvent>* events) {
  start_frame(line, Frame::Command);
  switch (code) {
    case CmdLoadData:
    case CmdReadData:
      start_frame(line, code == CmdLoadData ? Frame::LoadData : Frame::ReadData);
      line->frame_t = t;
      line->frame_address = line->address;
      return;
    case CmdIncrementAddress:
      increment_address(line, device);
      events->push_back(event_at(*line, t, TraceEventKind::IncrementAddress));
      return;
    case CmdBeginProgramming: {
      TraceEvent e = event_at(*line, t, TraceEventKind::BeginProgramming);
      if (line->pulse_on) {
        e.note = "a pulse is already running";
      } else {
        line->pulse_on = true;
        line->pulse_t = t;
      }
      events->push_back(e);
      return;
    }
    case CmdEndProgramming: {
      TraceEvent e = event_at(*line, t, TraceEventKind::EndProgramming);
      if (line->pulse_on) {
        line->pulse_on = false;
        line->pulses++;
        e.pulse = line->pulses;
        e.width_us = t - line->pulse_t;
      } else {
        e.note = "no pulse was running";
      }
      events->push_back(e);
      return;
    }
    default: {
      TraceEvent e = event_at(*line, t, TraceEventKind::UnknownCommand);
      e.code = code;
      events->push_back(e);
      return;
    }
  }
}

// The falling clock edge, on which the chip takes a bit.
void clock_falls(Line* line, std::uint64_t t, TraceDevice device, std::vector<TraceEvent>* events) {
  if (line->frame == Frame::ReadData) {
    if (line->periods < DataPeriods) {
      line->periods++;
      line->sample_due = true;
      return;
    }
    end_read(line, events);  // the last period was never read: a new command
  }
  std::uint32_t bit = static_cast<std::uint32_t>(data_level(line->data));
  line->bits |= bit << line->periods;
  line->periods++;
  if (line->frame == Frame::Command && line->periods == CommandPeriods) {
    run_command(line, static_cast<int>(line->bits & 0x3F), t, device, events);
  } else if (line->frame == Frame::LoadData && line->periods == DataPeriods) {
    TraceEvent e = event_at(*line, line->frame_t, TraceEventKind::LoadData);
    e.address = line->frame_address;
    e.word = static_cast<int>((line->bits >> 1) & 0xFFF);
    events->push_back(e);
    start_frame(line, Frame::Command);
  }
}

void write_data(Line* line, std::uint8_t value, std::uint64_t t, TraceDevice device,
                std::vector<TraceEvent>* events) {
  std::uint8_t old = line->data;
  line->data = value;
  bool leaving = line->programming && (!vdd_on(value) || !vpp_on(value));
  std::string pulse_note;
  if (leaving) {
    cut_frame(line, events);
    if (line->pulse_on) pulse_note = "during a programming pulse";
    line->programming = false;
    line->pulse_on = false;
  }
  // A pulse cut off by the supply is named on the first supply change.
  auto take_pulse_note = [&pulse_note](TraceEvent* e) {
    if (pulse_note.empty()) return;
    e->note += (e->note.empty() ? "" : ", ") + pulse_note;
    pulse_note.clear();
  };
  if (vdd_on(old) != vdd_on(value)) {
    TraceEventKind kind = vdd_on(value) ? TraceEventKind::VddOn : TraceEventKind::VddOff;
    TraceEvent e = event_at(*line, t, kind);
    if (!vdd_on(value) && vpp_on(old)) e.note = "while VPP is on";
    take_pulse_note(&e);
    events->push_back(e);
  }
  if (vpp_on(old) != vpp_on(value)) {
    TraceEventKind kind = vpp_on(value) ? TraceEventKind::VppOn : TraceEventKind::VppOff;
    TraceEvent e = event_at(*line, t, kind);
    take_pulse_note(&e);
    events->push_back(e);
    if (vpp_on(value)) {
      // The chip enters programming mode only when VPP rises with VDD on and
      // clock and data held low, before and after the edge.
      std::string why;
      auto add = [&why](const char* reason) {
        why += (why.empty() ? "" : ", ") + std::string(reason);
      };
      if (!vdd_on(old)) add("VPP rose while VDD was off");
      if (clock_level(old) || clock_level(value)) add("the clock was high");
      if (data_level(old) || data_level(value)) add("the data line was high");
      if (why.empty()) {
        line->programming = true;
        line->address = ConfigAddress;
        line->pulses = 0;
        line->pulse_on = false;
        start_frame(line, Frame::Command);
        events->push_back(event_at(*line, t, TraceEventKind::ProgrammingMode));
      } else {
        TraceEvent n = event_at(*line, t, TraceEventKind::NoProgrammingMode);
        n.note = why;
        events->push_back(n);
      }
    }
  }
  if (line->programming && clock_level(old) == 1 && clock_level(value) == 0)
    clock_falls(line, t, device, events);
}

void read_status(Line* line, std::uint8_t value, std::uint64_t t, std::vector<TraceEvent>* events) {
  if (line->programming && line->frame == Frame::ReadData) {
    // The host reads each period once, after the falling edge; the chip
    // drives the pin from the second period on.
    if (!line->sample_due) return;
    line->sample_due = false;
    std::uint32_t mask = 1u << (line->periods - 1);
    line->have |= mask;
    if (value & BoxDataIn) line->bits |= mask;
    if (line->periods == DataPeriods) end_read(line, events);
    return;
  }
  TraceEvent e = event_at(*line, t, TraceEventKind::Sense);
  e.level = (value & BoxSense) ? 1 : 0;
  e.vdd = vdd_on(line->data);
  events->push_back(e);
}

}  // namespace

TraceDecoder* trace_decoder_new(TraceDevice device) {
  TraceDecoder* d = new TraceDecoder;
  d->device = device;
  return d;
}

void trace_decoder_free(TraceDecoder* decoder) { delete decoder; }

void trace_decode(TraceDecoder* decoder, const TraceAccess& a, std::vector<TraceEvent>* events) {
  std::uint16_t base = static_cast<std::uint16_t>(a.port & ~3u);
  int reg = a.port & 3;
  Line& line = line_for(decoder, base);
  line.last_t = a.t_us;
  if (reg == 0 && a.out) {
    write_data(&line, a.value, a.t_us, decoder->device, events);
  } else if (reg == 1 && !a.out) {
    read_status(&line, a.value, a.t_us, events);
  } else {
    TraceEvent e = event_at(line, a.t_us, TraceEventKind::Ignored);
    e.access = a;
    events->push_back(e);
  }
}

void trace_decode_end(TraceDecoder* decoder, std::vector<TraceEvent>* events) {
  for (Line& line : decoder->lines)
    if (line.programming) cut_frame(&line, events);
}

std::vector<TraceEvent> trace_decode_all(const std::vector<TraceAccess>& accesses,
                                         TraceDevice device) {
  std::unique_ptr<TraceDecoder, void (*)(TraceDecoder*)> d(trace_decoder_new(device),
                                                           trace_decoder_free);
  std::vector<TraceEvent> events;
  for (const TraceAccess& a : accesses) trace_decode(d.get(), a, &events);
  trace_decode_end(d.get(), &events);
  return events;
}

TraceDevice trace_infer_device(const std::vector<TraceAccess>& accesses) {
  std::unique_ptr<TraceDecoder, void (*)(TraceDecoder*)> d(
      trace_decoder_new(TraceDevice::Part12C509), trace_decoder_free);
  std::vector<TraceEvent> events;
  for (const TraceAccess& a : accesses) {
    trace_decode(d.get(), a, &events);
    for (const TraceEvent& e : events)
      if (e.kind == TraceEventKind::IncrementAddress &&
          e.address > id_base(TraceDevice::Part12C508) + 4 && e.address != ConfigAddress)
        return TraceDevice::Part12C509;
    events.clear();
  }
  return TraceDevice::Part12C508;
}

std::string trace_address_text(int address, TraceDevice device) {
  char text[32];
  int ids = id_base(device);
  if (address == ConfigAddress)
    std::snprintf(text, sizeof text, "FFF (config)");
  else if (address >= ids && address < ids + 4)
    std::snprintf(text, sizeof text, "%03X (ID %d)", address, address - ids);
  else if (address >= ids + 4)
    std::snprintf(text, sizeof text, "%03X (reserved)", address);
  else
    std::snprintf(text, sizeof text, "%03X", address);
  return text;
}

namespace {

std::string word_text(const TraceEvent& e) {
  char text[64];
  if (e.word >= 0)
    std::snprintf(text, sizeof text, "  word %03X", e.word);
  else
    std::snprintf(text, sizeof text, "  cut short after %d of 16 periods", e.periods);
  return text;
}

std::string describe(const TraceEvent& e, TraceDevice device, TraceTimes times) {
  std::string at = trace_address_text(e.address, device);
  char text[96];
  switch (e.kind) {
    case TraceEventKind::VddOn: return "VDD on";
    case TraceEventKind::VddOff: return "VDD off";
    case TraceEventKind::VppOn: return "VPP on";
    case TraceEventKind::VppOff: return "VPP off";
    case TraceEventKind::ProgrammingMode: return "programming mode, at " + at;
    case TraceEventKind::NoProgrammingMode: return "no programming mode";
    case TraceEventKind::Sense:
      if (e.level == 1) return e.vdd ? "sense high" : "sense high, but VDD is off";
      return e.vdd ? "sense low, but VDD is on" : "sense low";
    case TraceEventKind::LoadData: return "Load Data          at " + at + word_text(e);
    case TraceEventKind::ReadData: return "Read Data          at " + at + word_text(e);
    case TraceEventKind::IncrementAddress: return "Increment Address  to " + at;
    case TraceEventKind::BeginProgramming: return "Begin Programming  at " + at;
    case TraceEventKind::EndProgramming:
      if (e.pulse == 0) return "End Programming    at " + at;
      if (times == TraceTimes::Left)
        return "End Programming    at " + at + "  pulse " + std::to_string(e.pulse);
      std::snprintf(text, sizeof text, "  pulse %d, %llu us%s", e.pulse,
                    static_cast<unsigned long long>(e.width_us),
                    e.width_us < MinPulseUs ? ", shorter than 100 us" : "");
      return "End Programming    at " + at + text;
    case TraceEventKind::UnknownCommand:
      std::snprintf(text, sizeof text, "command %02X, not a command of the chip, at ", e.code);
      return text + at;
    case TraceEventKind::CommandCutShort:
      std::snprintf(text, sizeof text, "command cut short after %d of 6 periods", e.periods);
      return text;
    case TraceEventKind::Ignored:
      std::snprintf(text, sizeof text, "%s %X %02X ignored: not a line of the box",
                    e.access.out ? "out" : "in", e.access.port, e.access.value);
      return text;
  }
  return "";
}

}  // namespace

std::string trace_event_text(const TraceEvent& event, TraceDevice device, TraceTimes times) {
  char head[40];
  if (times == TraceTimes::Left)
    std::snprintf(head, sizeof head, "%3X  ", event.base);
  else
    std::snprintf(head, sizeof head, "%10llu  %3X  ", static_cast<unsigned long long>(event.t_us),
                  event.base);
  std::string text = head + describe(event, device, times);
  if (!event.note.empty()) text += " (" + event.note + ")";
  return text;
}
