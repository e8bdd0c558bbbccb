// The decoder on traces that the program itself wrote: a Program run of a
// known image on the simulated box, and one location programmed by hand.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <utility>

#include "model/device_image.h"
#include "platform/terminal/terminal_test_hooks.h"
#include "programmer/link.h"
#include "programmer/protocol.h"
#include "programmer/pulse_rules.h"
#include "sim/chip.h"
#include "support/device_support.h"
#include "support/program_support.h"
#include "support/screen_support.h"
#include "trace/trace_fixture.h"
#include "trace_check.h"
#include "ui/device_screen.h"
#include "ui/memory_view.h"

namespace {

// The number in a PROGRAMMING row's "%2d cycles".
int cycles_on_screen(int row) {
  int n = -1;
  std::sscanf(screen_text(6 + row, 31 + 18, 2).c_str(), "%d", &n);
  return n;
}

// What the decoder saw at each location of one visit to programming mode.
struct Location {
  std::vector<int> loaded;  // every Load Data, in order
  std::vector<int> read;    // every Read Data
  int pulses = 0;
};
using Visit = std::map<int, Location>;

std::vector<Visit> visits_of(const std::vector<TraceEvent>& events) {
  std::vector<Visit> visits;
  for (const TraceEvent& e : events) {
    if (e.kind == TraceEventKind::ProgrammingMode) visits.emplace_back();
    if (visits.empty()) continue;
    Location& at = visits.back()[e.address];
    if (e.kind == TraceEventKind::LoadData) at.loaded.push_back(e.word);
    if (e.kind == TraceEventKind::ReadData) at.read.push_back(e.word);
    if (e.kind == TraceEventKind::EndProgramming) {
      EXPECT_EQ(e.pulse, at.pulses + 1) << std::hex << e.address;
      EXPECT_GE(e.width_us, 100u) << std::hex << e.address;
      at.pulses = e.pulse;
    }
  }
  return visits;
}

class ProgramTraceTest : public TraceTest {};

TEST_F(ProgramTraceTest, ProgramListsTheLoadedWordsInOrderAndThePulseCountsTheScreenShowed) {
  const struct {
    const char* options;
    std::int16_t device;
    int words;
    TraceDevice decoded;
    int slow;  // the location that needs more than one pulse
    int slow_pulses;
  } cases[] = {
      {"chip=12c508,cal=FFF,pulses=5:2", Pic12C508, 512, TraceDevice::Part12C508, 5, 2},
      {"chip=12c509,cal=FFF,pulses=0x3FF:3", Pic12C509, 1024, TraceDevice::Part12C509, 0x3FF, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    start_screen();
    open_status_line();
    device_setup(c.options);
    DeviceType = c.device;
    for (int a = 0; a < c.words; ++a)
      CodeBuffer[a] = static_cast<std::uint16_t>((a * 37 + 5) & 0xFFF);
    CodeBuffer[9] = ErasedWord;  // an erased word is not programmed
    // The chip's calibration cell is erased (cal=FFF), so Program writes the
    // image's calibration word there like any other word.
    CodeBuffer[c.words - 1] = 0xC00;
    UserCode[0] = 1, UserCode[1] = 2, UserCode[2] = 0xA, UserCode[3] = 0xB;
    ConfigWord = 0x01D;
    show_memory_view("test", 0);
    start_trace();
    // The chip reads erased throughout (cal=FFF): Program asks before it
    // burns, then waits at "Done, Hit any key".
    term_push_keys(keys("y"));
    EXPECT_THROW(run_program_item(3), KeysExhausted);
    EXPECT_TRUE(device_rule_log().empty()) << device_rule_log_text();
    std::vector<TraceAccess> accesses = end_trace();

    ASSERT_EQ(trace_infer_device(accesses), c.decoded);
    // Replayed from the trace, the chip sees every rule kept, as it did live.
    std::vector<TraceFinding> findings = trace_check(accesses, c.decoded);
    EXPECT_TRUE(findings.empty()) << findings[0].rule;
    // The maker's method is not what the classic loop does: over-programming
    // without a Load Data, 2 x N instead of 11 x N (so many lines that the
    // log stops before the configuration word).
    std::string broken;
    for (const TraceFinding& f : trace_check(accesses, c.decoded, SimAlgorithm::Maker))
      broken += f.rule + "\n";
    EXPECT_NE(broken.find("Begin Programming at 0x000 without a Load Data"), std::string::npos);
    EXPECT_NE(broken.find("2 over-programming pulses at 0x000 after 1 attempt, fewer than 11 x 1"),
              std::string::npos);
    EXPECT_NE(broken.find("more rules broken, log stopped"), std::string::npos);
    std::vector<Visit> visits = visits_of(trace_decode_all(accesses, c.decoded));
    // The read that judges the chip; program memory and the user IDs; the
    // configuration word; Verify.
    ASSERT_EQ(visits.size(), 4u);
    visits.erase(visits.begin());
    const Visit& words = visits[0];
    int last = c.words - 1;
    auto pulses_needed = [&c](int a) { return a == c.slow ? c.slow_pulses : 1; };
    for (int a = 0; a <= last; ++a) {
      SCOPED_TRACE(a);
      auto at = words.find(a);
      if (CodeBuffer[a] == ErasedWord) {
        EXPECT_TRUE(at == words.end() || at->second.loaded.empty());
        continue;
      }
      ASSERT_NE(at, words.end());
      const Location& l = at->second;
      int needed = pulses_needed(a);
      // One Load Data per pulse-and-read attempt, each with the image's word.
      ASSERT_EQ(l.loaded, std::vector<int>(static_cast<std::size_t>(needed), CodeBuffer[a]));
      EXPECT_EQ(l.pulses, 3 * needed);
    }
    // The screen's last program word, user ID and configuration word lines.
    EXPECT_EQ(words.at(last).pulses, cycles_on_screen(1)) << screen_dump(5, 7);
    EXPECT_EQ(cycles_on_screen(1), 3 * pulses_needed(last));
    int ids = c.words;
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(words.at(ids + k).loaded, std::vector<int>{UserCode[k]});
      EXPECT_EQ(words.at(ids + k).pulses, 3);
    }
    EXPECT_EQ(words.at(ids + 3).pulses, cycles_on_screen(2));

    EXPECT_EQ(visits[1].at(0xFFF).loaded, std::vector<int>{0x01D});
    EXPECT_EQ(visits[1].at(0xFFF).pulses, cycles_on_screen(0));

    // Verify reads every word but the last, as the chip returned it.
    for (int a = 0; a < last; ++a)
      ASSERT_EQ(visits[2].at(a).read, std::vector<int>{CodeBuffer[a]}) << a;
    device_teardown();
  }
}

// The whole listing of one location programmed by hand, without its time
// column, and the pulse width against the virtual clock's time.
TEST_F(ProgramTraceTest, OneLocationListsEveryEventInOrder) {
  std::vector<TraceEvent> events = trace_decode_all(trace_one_location(), TraceDevice::Part12C508);

  std::vector<std::string> listing;
  for (const TraceEvent& e : events)
    listing.push_back(trace_event_text(e, TraceDevice::Part12C508).substr(12));
  ASSERT_EQ(listing.size(), 11u);
  EXPECT_EQ(listing[0], "378  VDD on");
  EXPECT_EQ(listing[1], "378  sense high");
  EXPECT_EQ(listing[2], "378  VPP on");
  EXPECT_EQ(listing[3], "378  programming mode, at FFF (config)");
  EXPECT_EQ(listing[4], "378  Increment Address  to 000");
  EXPECT_EQ(listing[5], "378  Load Data          at 000  word 3A5");
  EXPECT_EQ(listing[6], "378  Begin Programming  at 000");
  char pulse[80];
  std::snprintf(pulse, sizeof pulse, "378  End Programming    at 000  pulse 1, %llu us",
                static_cast<unsigned long long>(events[7].width_us));
  EXPECT_EQ(listing[7], pulse);
  EXPECT_EQ(listing[8], "378  Read Data          at 000  word 3A5");
  EXPECT_EQ(listing[9], "378  VPP off");
  EXPECT_EQ(listing[10], "378  VDD off");
  // The chip's pulse lasts from the last clock of Begin to the last of End.
  EXPECT_GE(events[7].width_us, 100u);
  EXPECT_LT(events[7].width_us, 200u);
  for (std::size_t i = 1; i < events.size(); ++i) EXPECT_LE(events[i - 1].t_us, events[i].t_us);
}

// A box at another speed: every interval three times as long. Without times
// the two listings are the same, line by line.
TEST_F(ProgramTraceTest, WithoutTimesARunAtAnotherSpeedListsAlike) {
  std::vector<TraceAccess> trace = trace_one_location();
  std::vector<TraceAccess> slower = trace;
  for (TraceAccess& a : slower) a.t_us = 3 * a.t_us + 100;
  auto listing = [](const std::vector<TraceAccess>& accesses, TraceTimes times) {
    std::string text;
    for (const TraceEvent& e : trace_decode_all(accesses, TraceDevice::Part12C508))
      text += trace_event_text(e, TraceDevice::Part12C508, times) + "\n";
    return text;
  };
  std::string left = listing(trace, TraceTimes::Left);
  EXPECT_EQ(left, listing(slower, TraceTimes::Left));
  EXPECT_NE(left.find("\n378  End Programming    at 000  pulse 1\n"), std::string::npos) << left;
}

}  // namespace

// The maker's method from the screen: a Load Data before every pulse, N
// attempts and 11 x N more, the configuration word as 100 pulses, and the
// PROGRAMMING window's lines at their width whatever the count.
TEST_F(ProgramTraceTest, TheMakersMethodLoadsBeforeEveryPulseAndGivesTheConfigWord100) {
  start_screen();
  open_status_line();
  device_setup("chip=12c508,pulses=5:3");
  ScreenPulseRules = default_pulse_rules(PulseAlgorithm::Maker);
  for (int a = 0; a < 16; ++a) CodeBuffer[a] = static_cast<std::uint16_t>(0x100 + a);
  ConfigWord = 0x01D;
  show_memory_view("test", 0);
  start_trace();
  EXPECT_THROW(run_program_item(3), KeysExhausted);
  ScreenPulseRules = PulseRules{};
  EXPECT_TRUE(device_rule_log().empty()) << device_rule_log_text();
  EXPECT_EQ(device_chip().config, 0x01D);
  std::vector<TraceAccess> accesses = end_trace();
  std::vector<TraceFinding> findings =
      trace_check(accesses, TraceDevice::Part12C508, SimAlgorithm::Maker);
  EXPECT_TRUE(findings.empty()) << findings[0].rule;
  std::vector<Visit> visits = visits_of(trace_decode_all(accesses, TraceDevice::Part12C508));
  ASSERT_EQ(visits.size(), 4u);
  const Visit& words = visits[1];
  for (int a = 0; a < 16; ++a) {
    SCOPED_TRACE(a);
    const Location& l = words.at(a);
    int needed = a == 5 ? 3 : 1;
    EXPECT_EQ(l.pulses, 12 * needed);
    EXPECT_EQ(l.loaded, std::vector<int>(static_cast<std::size_t>(l.pulses), CodeBuffer[a]));
  }
  const Location& config = visits[2].at(0xFFF);
  EXPECT_EQ(config.pulses, 100);
  EXPECT_EQ(config.loaded, std::vector<int>(100, 0x01D));
  EXPECT_EQ(config.read, std::vector<int>{0x01D});
  EXPECT_EQ(screen_text(6, 31, 27), "Config word      100 cycles") << screen_dump(5, 7);
  EXPECT_EQ(screen_text(7, 31, 27), "Verifying    1ff   0 cycles") << screen_dump(5, 7);
}
