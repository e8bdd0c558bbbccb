// The trace check: a trace of the program's own run on the simulated box
// keeps every rule, and the same trace with a time stamp moved is caught on
// the line where the chip sees the rule broken.
#include <gtest/gtest.h>

#include "trace/trace_fixture.h"
#include "trace_check.h"

namespace {

class TraceCheckTest : public TraceTest {};

// The index of the access recorded at t (the virtual clock gives each access
// a microsecond of its own).
std::size_t index_at(const std::vector<TraceAccess>& trace, std::uint64_t t) {
  for (std::size_t i = 0; i < trace.size(); ++i)
    if (trace[i].t_us == t) return i;
  ADD_FAILURE() << "no access at " << t;
  return 0;
}

std::string findings_text(const std::vector<TraceFinding>& findings) {
  std::string text;
  for (const TraceFinding& f : findings)
    text += std::to_string(f.access) + ": " + f.rule + " (wants: " + f.wants + ")\n";
  return text;
}

// The hold after VPP rises and the programming pulse, each made one
// microsecond shorter than the chip needs and exactly as long.
TEST_F(TraceCheckTest, ShortenedHoldOrPulseIsCaughtOnItsLine) {
  const std::vector<TraceAccess> good = trace_one_location();
  EXPECT_EQ(findings_text(trace_check(good, TraceDevice::Part12C508)), "");

  // VPP rises at v; the data pin is released at v + 1 after the hold.
  std::size_t v = 1;
  while (v < good.size() && !(good[v - 1].value & BoxVppOff && !(good[v].value & BoxVppOff))) ++v;
  ASSERT_LT(v + 1, good.size());
  // The pulse runs from the last clock of Begin Programming (b) to that of
  // End Programming (e); after b come two more writes of that frame, then
  // the wait.
  std::size_t b = 0, e = 0;
  for (const TraceEvent& ev : trace_decode_all(good, TraceDevice::Part12C508)) {
    if (ev.kind == TraceEventKind::BeginProgramming) b = index_at(good, ev.t_us);
    if (ev.kind == TraceEventKind::EndProgramming) e = index_at(good, ev.t_us);
  }
  ASSERT_GT(e, b + 3);

  const struct {
    const char* what;
    bool pulse;        // else the hold
    std::uint64_t us;  // its length in the edited trace
    const char* rule;  // null: no rule broken
    const char* wants;
  } cases[] = {
      {"hold of 4 us", false, 4, "data released 4.000 us after VPP rose, less than 5 us",
       "clock and data held low for 5 us after VPP rises"},
      {"hold of 5 us", false, 5, nullptr, nullptr},
      {"pulse of 99 us", true, 99, "programming pulse of 99.000 us at 0x000, shorter than 100 us",
       "at least 100 us from Begin Programming to End Programming"},
      {"pulse of 100 us", true, 100, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TraceAccess> trace = good;
    std::size_t at;
    if (c.pulse) {
      // The wait made shorter: every time stamp from the End Programming
      // frame on moves back.
      std::uint64_t cut = (trace[e].t_us - trace[b].t_us) - c.us;
      ASSERT_LE(cut, trace[b + 3].t_us - trace[b + 2].t_us);
      for (std::size_t i = b + 3; i < trace.size(); ++i) trace[i].t_us -= cut;
      at = e;
    } else {
      // The one time stamp of the release.
      trace[v + 1].t_us = trace[v].t_us + c.us;
      at = v + 1;
    }
    std::vector<TraceFinding> findings = trace_check(trace, TraceDevice::Part12C508);
    if (c.rule == nullptr) {
      EXPECT_EQ(findings_text(findings), "");
      continue;
    }
    ASSERT_EQ(findings.size(), 1u) << findings_text(findings);
    EXPECT_EQ(findings[0].access, at);
    EXPECT_EQ(findings[0].base, 0x378);
    EXPECT_EQ(findings[0].rule, c.rule);
    EXPECT_EQ(findings[0].wants, c.wants);
  }
}

// Short traces written by hand: the supply's order, a clock with the chip
// unpowered, and two boxes that the check keeps apart.
TEST(TraceCheck, NamesTheRuleAndWhatItWants) {
  const struct {
    std::vector<TraceAccess> trace;
    std::size_t at;
    const char* rule;
    const char* wants;
  } cases[] = {
      {{{10, true, 0x378, 0xFE}, {20, true, 0x378, 0xFA}},
       1,
       "VPP raised while VDD is off",
       "VDD on before VPP rises"},
      {{{10, true, 0x378, 0xF6}, {20, true, 0x378, 0xF2}, {30, true, 0x378, 0xFA}},
       2,
       "VDD switched off while VPP is on",
       "VPP off before VDD"},
      // A power-down in the chip's order but VDD too soon after VPP: 83 us
      // is less than 100 timer ticks; 84 us is not.
      {{{10, true, 0x378, 0xF6},
        {20, true, 0x378, 0xF2},
        {30, true, 0x378, 0xF6},
        {113, true, 0x378, 0xFE}},
       3,
       "VDD switched off 83.000 us after VPP, less than 100 timer ticks (83.8 us)",
       "VDD off at least 100 timer ticks (83.8 us) after VPP"},
      {{{10, true, 0x378, 0xFF}, {11, true, 0x378, 0xFD}},
       1,
       "clock edge while the chip is unpowered",
       "no clock edge while VDD is off"},
      // Each port has a box of its own: LPT1's chip enters programming mode
      // while the box on LPT2 is off, and LPT2's gets VPP without VDD.
      {{{10, true, 0x378, 0xF6},
        {20, true, 0x278, 0xFE},
        {30, true, 0x378, 0xF2},
        {40, true, 0x278, 0xFA}},
       3,
       "VPP raised while VDD is off",
       "VDD on before VPP rises"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    std::vector<TraceFinding> findings = trace_check(c.trace, TraceDevice::Part12C508);
    ASSERT_EQ(findings.size(), 1u) << findings_text(findings);
    EXPECT_EQ(findings[0].access, c.at);
    EXPECT_EQ(findings[0].base, c.trace[c.at].port);
    EXPECT_EQ(findings[0].rule, c.rule);
    EXPECT_EQ(findings[0].wants, c.wants);
  }
}

}  // namespace
