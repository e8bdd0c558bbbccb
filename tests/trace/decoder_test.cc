// The decoder on short traces built byte by byte: what a real box's trace
// may hold that the program's own runs do not.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "trace_decoder.h"

namespace {

// A host that writes the data register and reads the status register one
// microsecond apart, framing bits as the program does.
struct Host {
  std::vector<TraceAccess> trace;
  std::uint64_t t = 0;
  std::uint16_t base = 0x378;
  std::uint8_t latch = 0xFF;

  void out(std::uint8_t v) { trace.push_back({++t, true, base, v}); }
  void in(std::uint8_t v) {
    trace.push_back({++t, false, static_cast<std::uint16_t>(base + 1), v});
  }
  void set(std::uint8_t v) { out(latch = v); }
  // VDD on with the data pin driven low, the sense check, VPP on, release.
  void enter() {
    set(0xFE);
    set(0xF6);
    in(0x7F);
    set(0xF2);
    set(0xF3);
  }
  void period(int bit) {
    latch = bit ? latch & ~0x10 : latch | 0x10;
    out(latch & ~0x02);
    out(latch);
  }
  void frame(std::uint32_t bits, int periods) {
    set(latch & ~0x01);
    for (int i = 0; i < periods; ++i) period((bits >> i) & 1);
    set(latch | 0x01);
  }
  void command(int code) { frame(static_cast<std::uint32_t>(code), 6); }
  // Read periods with the chip answering word (frame bits 1-12).
  void read(int word, int periods = 16) {
    command(4);
    for (int i = 0; i < periods; ++i) {
      out(latch & ~0x02);
      out(latch);
      bool bit = i >= 1 && i <= 12 && ((word >> (i - 1)) & 1);
      in(bit ? 0xFF : 0x7F);
    }
  }
  void wait(std::uint64_t us) { t += us; }
};

std::vector<std::string> listing(const std::vector<TraceAccess>& trace) {
  std::vector<std::string> lines;
  for (const TraceEvent& e : trace_decode_all(trace, TraceDevice::Part12C508))
    lines.push_back(trace_event_text(e, TraceDevice::Part12C508).substr(12));
  return lines;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

TEST(TraceDecoder, NamesWhatABoxOrHostGotWrong) {
  const struct {
    const char* what;
    std::function<void(Host&)> run;
    const char* line;  // a line the listing must hold, without the time
  } cases[] = {
      {"VPP raised with the clock high",
       [](Host& h) {
         h.set(0xF4);  // VDD on, bit 1 low: the clock pin high
         h.set(0xF0);
       },
       "378  no programming mode (the clock was high)"},
      {"VPP raised without VDD", [](Host& h) { h.set(0xFA); },
       "378  no programming mode (VPP rose while VDD was off, the data line was high)"},
      {"sense low with VDD on",
       [](Host& h) {
         h.set(0xF7);
         h.in(0x5F);
       },
       "378  sense low, but VDD is on"},
      {"sense high with VDD off", [](Host& h) { h.in(0x7F); }, "378  sense high, but VDD is off"},
      {"a pulse shorter than 100 us",
       [](Host& h) {
         h.enter();
         h.command(8);
         h.wait(50);
         h.command(14);
       },
       "378  End Programming    at FFF (config)  pulse 1, 64 us, shorter than 100 us"},
      {"End Programming without Begin",
       [](Host& h) {
         h.enter();
         h.command(14);
       },
       "378  End Programming    at FFF (config) (no pulse was running)"},
      {"a command the chip does not know",
       [](Host& h) {
         h.enter();
         h.command(0x3F);
       },
       "378  command 3F, not a command of the chip, at FFF (config)"},
      {"Load Data cut short by VPP off",
       [](Host& h) {
         h.enter();
         h.command(2);
         h.set(h.latch & ~0x01);
         for (int i = 0; i < 7; ++i) h.period(1);
         h.set(0xF7);
       },
       "378  Load Data          at FFF (config)  cut short after 7 of 16 periods"},
      {"a read with its word",
       [](Host& h) {
         h.enter();
         h.command(6);
         h.command(6);
         h.read(0x5A5);
       },
       "378  Read Data          at 001  word 5A5"},
      {"a read cut short before its word",
       [](Host& h) {
         h.enter();
         h.read(0x5A5, 9);
         h.set(0xFF);
       },
       "378  Read Data          at FFF (config)  cut short after 9 of 16 periods"},
      {"LPT2 and a PCI card's base",
       [](Host& h) {
         h.base = 0x278;
         h.enter();
         h.base = 0xD010;
         h.set(0xF7);
       },
       "D010  VDD on"},
      {"the control register",
       [](Host& h) {
         h.trace.push_back({1, true, 0x37A, 0x04});
       },
       "378  out 37A 04 ignored: not a line of the box"},
      {"the user IDs and beyond",
       [](Host& h) {
         h.enter();
         for (int i = 0; i < 0x200 + 6; ++i) h.command(6);
       },
       "378  Increment Address  to 205 (reserved)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Host h;
    c.run(h);
    std::vector<std::string> lines = listing(h.trace);
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end()) << joined(lines);
  }
}

TEST(TraceDecoder, TheUserIdsOfEachChipAndItsInference) {
  Host h;
  h.enter();
  for (int i = 0; i < 0x400 + 2; ++i) h.command(6);
  EXPECT_EQ(trace_infer_device(h.trace), TraceDevice::Part12C509);
  std::vector<TraceEvent> events = trace_decode_all(h.trace, TraceDevice::Part12C509);
  EXPECT_EQ(trace_event_text(events.back(), TraceDevice::Part12C509).substr(12),
            "378  Increment Address  to 401 (ID 1)");
  EXPECT_EQ(trace_address_text(0x201, TraceDevice::Part12C508), "201 (ID 1)");
  EXPECT_EQ(trace_address_text(0x201, TraceDevice::Part12C509), "201");

  Host small;
  small.enter();
  for (int i = 0; i < 0x200 + 5; ++i) small.command(6);
  EXPECT_EQ(trace_infer_device(small.trace), TraceDevice::Part12C508);
}

// Every part of the family places its user IDs after its program memory and
// wraps its address counter at twice that, as its row in the simulated
// chip's table says.
TEST(TraceDecoder, EachPartOfTheFamilyHasItsLayout) {
  const struct {
    TraceDevice device;
    int ids;
  } cases[] = {{TraceDevice::Part12C508, 0x200},  {TraceDevice::Part12C509, 0x400},
               {TraceDevice::Part12C508A, 0x200}, {TraceDevice::Part12C509A, 0x400},
               {TraceDevice::Part12CE518, 0x200}, {TraceDevice::Part12CE519, 0x400}};
  for (const auto& c : cases) {
    SCOPED_TRACE(sim_device_name(c.device, SimNameCase::Upper));
    char id1[16];
    std::snprintf(id1, sizeof id1, "%03X (ID 1)", c.ids + 1);
    EXPECT_EQ(trace_address_text(c.ids + 1, c.device), id1);
    EXPECT_EQ(trace_address_text(c.ids - 1, c.device).size(), 3u) << "a program word";
    Host h;
    h.enter();
    for (int i = 0; i < 2 * c.ids + 1; ++i) h.command(6);
    std::vector<TraceEvent> events = trace_decode_all(h.trace, c.device);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().address, 0) << "the counter wraps after " << 2 * c.ids - 1;
  }
}

// Programming mode starts anew at the configuration word, and the pulse
// count belongs to one location.
TEST(TraceDecoder, EveryEntryStartsAtTheConfigurationWord) {
  Host h;
  h.enter();
  h.command(6);
  h.command(8);
  h.wait(120);
  h.command(14);
  h.set(0xFB);
  h.set(0xFF);
  h.enter();
  h.command(8);
  h.wait(120);
  h.command(14);
  std::vector<TraceEvent> ends;
  for (const TraceEvent& e : trace_decode_all(h.trace, TraceDevice::Part12C508))
    if (e.kind == TraceEventKind::EndProgramming) ends.push_back(e);
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_EQ(ends[0].address, 0x000);
  EXPECT_EQ(ends[1].address, 0xFFF);
  EXPECT_EQ(ends[1].pulse, 1);
}

}  // namespace
