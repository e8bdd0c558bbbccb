#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "sim/box.h"
#include "sim/chip.h"
#include "sim/options.h"
#include "test_host.h"

namespace {

std::string log_text(const SimBox& box) {
  std::string text;
  for (const std::string& line : box.rule_log()) text += line + "\n";
  return text;
}

// The host's whole road through a programming run, on both devices: detect,
// program every word and user ID, program the configuration word in a
// second visit, verify. A correct host leaves the log empty.
TEST(SimRules, CorrectHostLeavesTheLogEmpty) {
  for (const char* text : {"chip=12c508", "chip=12c509"}) {
    SimOptions options;
    std::string error;
    ASSERT_EQ(sim_parse_options(text, &options, &error), 0);
    SimBox box(options);
    TestHost host(&box);
    host.power_off();
    ASSERT_EQ(host.detect_programmer(), 0) << text;
    int words = box.chip().program_words();
    host.open_visit();
    host.increment();
    for (int a = 0; a < words; a++) {
      std::uint16_t word = static_cast<std::uint16_t>(a % 3 == 0 ? 0xFFF : (a * 5) & 0xC7F);
      if (word != 0xFFF) host.program_word(word);
      host.increment();
    }
    for (int k = 0; k < 4; k++) {
      host.program_word(static_cast<std::uint16_t>(k + 8));
      host.increment();
    }
    host.power_off();
    host.delay_ticks(1000);
    host.power_on();
    host.program_word(0x01B);
    host.power_off();

    host.open_visit();
    EXPECT_EQ(host.read_data(), 0x01B) << text;
    host.increment();
    int bad = 0;
    for (int a = 0; a < words - 1; a++) {
      std::uint16_t word = static_cast<std::uint16_t>(a % 3 == 0 ? 0xFFF : (a * 5) & 0xC7F);
      if (host.read_data() != word) bad++;
      host.increment();
    }
    host.increment();
    for (int k = 0; k < 4; k++) {
      if (host.read_data() != k + 8) bad++;
      host.increment();
    }
    host.power_off();
    EXPECT_EQ(bad, 0) << text;
    EXPECT_EQ(log_text(box), "") << text;
  }
}

struct EntryCase {
  const char* name;
  std::uint8_t before;  // latch when VPP is raised (bit 2 cleared)
  const char* rule;
};

// power_on raises VPP from 0xF2 (VDD on, data driven low, clock low). Any
// other level is logged and the chip stays out of programming mode.
TEST(SimRules, VppEntryConditions) {
  const EntryCase cases[] = {
      {"correct", 0xF6, nullptr},
      {"without VDD", 0xFE, "VPP raised while VDD is off"},
      {"clock high", 0xF4, "VPP raised with the clock high"},
      {"data released", 0xF7, "VPP raised with the data line high"},
      {"data driven high", 0xE6, "VPP raised with the data line high"},
  };
  for (const EntryCase& c : cases) {
    SimOptions options;
    SimBox box(options);
    box.chip().config = 0x000;
    TestHost host(&box);
    host.latch = c.before;
    host.write();
    host.delay_ticks(1000);
    host.latch &= static_cast<std::uint8_t>(~0x04);
    host.write();
    host.delay_ticks(5);
    host.set(0x03);  // release data, clock at rest
    host.delay_ticks(1000);
    bool entered = c.rule == nullptr;
    EXPECT_EQ(box.chip().programming, entered) << c.name;
    if (host.latch == 0xF3) {
      EXPECT_EQ(host.read_data(), entered ? 0x000 : 0xFFF) << c.name;
    }
    host.power_off();
    if (c.rule == nullptr) {
      EXPECT_EQ(log_text(box), "") << c.name;
    } else {
      ASSERT_FALSE(box.rule_log().empty()) << c.name;
      EXPECT_NE(box.rule_log()[0].find(c.rule), std::string::npos)
          << c.name << ": " << log_text(box);
    }
  }
}

// After VPP rises the chip needs clock and data held low for 5 us. The
// first change of either sooner is logged; power_on once released the data
// pin in the write right after VPP's, 1 us later.
TEST(SimRules, ClockAndDataHeldLowAfterVppRose) {
  const struct {
    const char* name;
    std::uint64_t wait_ns;  // from the VPP write to the next
    std::uint8_t set, clear;
    const char* rule;  // nullptr: none
  } cases[] = {
      {"released at once", 1000, 0x01, 0, "data released 1.000 us after VPP rose, less than 5 us"},
      {"released at 4.999 us", 4999, 0x01, 0, "data released 4.999 us after VPP rose"},
      {"released at 5 us", 5000, 0x01, 0, nullptr},
      {"clock raised", 2000, 0, 0x02, "clock edge 2.000 us after VPP rose"},
      {"data driven high", 1000, 0, 0x10, "data driven high 1.000 us after VPP rose"},
  };
  for (const auto& c : cases) {
    SimOptions options;
    SimBox box(options);
    TestHost host(&box);
    host.clear(0x01);
    host.clear(0x08);
    host.delay_ticks(1000);
    host.clear(0x04);
    host.t += c.wait_ns - host.step_ns;
    host.latch = static_cast<std::uint8_t>((host.latch | c.set) & ~c.clear);
    host.write();
    EXPECT_TRUE(box.chip().programming) << c.name;
    if (c.rule == nullptr) {
      EXPECT_EQ(log_text(box), "") << c.name;
    } else {
      ASSERT_EQ(box.rule_log().size(), 1u) << c.name << ": " << log_text(box);
      EXPECT_NE(box.rule_log()[0].find(c.rule), std::string::npos)
          << c.name << ": " << log_text(box);
    }
  }
}

// From the last falling clock edge of a command to the first clock edge of
// the next frame. With one port access per step, the gap after a command is
// four steps (two writes of the last half period, the release, the next
// frame's drive write) before the clock edge.
TEST(SimRules, CommandToFrameGap) {
  const struct {
    std::uint64_t step_ns;
    bool logged;
  } cases[] = {{200, true}, {249, true}, {250, false}, {1000, false}};
  for (const auto& c : cases) {
    SimOptions options;
    SimBox box(options);
    TestHost host(&box);
    host.open_visit();
    host.step_ns = c.step_ns;
    host.load_data(0x123);  // no delay between command and data frame
    host.step_ns = 1000;
    host.power_off();
    bool found = false;
    for (const std::string& line : box.rule_log())
      if (line.find("after a command, less than 1 us") != std::string::npos) found = true;
    EXPECT_EQ(found, c.logged) << c.step_ns << " ns a step: " << log_text(box);
    EXPECT_EQ(box.rule_log().size(), c.logged ? 1u : 0u) << log_text(box);
  }
}

TEST(SimRules, ClockingWhileUnpowered) {
  SimOptions options;
  SimBox box(options);
  TestHost host(&box);
  host.out(0xFD);
  host.out(0xFF);
  ASSERT_EQ(box.rule_log().size(), 2u);
  EXPECT_NE(box.rule_log()[0].find("clock edge while the chip is unpowered"), std::string::npos);
  EXPECT_EQ(box.rule_log()[0].substr(0, 12), "at 1.000 us:");
}

TEST(SimRules, VddOffBeforeVpp) {
  SimOptions options;
  SimBox box(options);
  TestHost host(&box);
  host.power_on();
  host.set(0x0C);  // both at once
  ASSERT_EQ(box.rule_log().size(), 1u) << log_text(box);
  EXPECT_NE(box.rule_log()[0].find("VDD switched off while VPP is on"), std::string::npos);
  EXPECT_FALSE(box.chip().programming);
}

// VPP off first, and VDD only more than 100 timer ticks (83.8 us) later:
// what power_off and every ending of the program wait.
TEST(SimRules, VddOffAtLeastAHundredTicksAfterVpp) {
  for (std::uint64_t gap_us : {1, 83, 84, 200}) {
    SCOPED_TRACE(gap_us);
    SimOptions options;
    SimBox box(options);
    TestHost host(&box);
    host.power_on();
    host.set(0x04);                 // VPP off, VDD on
    host.t += (gap_us - 1) * 1000;  // the next access adds the last microsecond
    host.set(0x08);
    if (gap_us < 84) {
      ASSERT_EQ(box.rule_log().size(), 1u) << log_text(box);
      EXPECT_NE(box.rule_log()[0].find("less than 100 timer ticks (83.8 us)"), std::string::npos)
          << box.rule_log()[0];
    } else {
      EXPECT_TRUE(box.rule_log().empty()) << log_text(box);
    }
  }
}

// The rules guard the chip. Each line switched on alone, as a user measures
// the lines at the socket, breaks one with a chip in it and none with the
// socket empty.
TEST(SimRules, AnEmptySocketTakesEachLineAlone) {
  const std::uint8_t lines[] = {0xFB, 0xFD, 0xEE, 0xF3};  // VPP, clock, data high, VDD and VPP
  for (bool chip : {true, false}) {
    SimOptions options;
    options.no_chip = !chip;
    SimBox box(options);
    TestHost host(&box);
    for (std::uint8_t line : lines) {
      host.out(line);
      host.delay_ticks(10000);
      host.out(0xF7);  // VPP off first, then VDD
      host.out(0xFF);
      host.delay_ticks(10000);
    }
    EXPECT_EQ(box.rule_log().empty(), !chip) << log_text(box);
    if (chip) {
      std::string log = log_text(box);
      for (const char* rule :
           {"VPP raised while VDD is off", "clock edge while the chip is unpowered"})
        EXPECT_NE(log.find(rule), std::string::npos) << rule << " missing from:\n" << log;
    }
  }
}

TEST(SimRules, LogStopsAtItsLimit) {
  SimOptions options;
  SimBox box(options);
  TestHost host(&box);
  for (std::size_t i = 0; i < SimRuleLogLimit + 10; i++) host.out(i % 2 ? 0xFF : 0xFD);
  ASSERT_EQ(box.rule_log().size(), SimRuleLogLimit + 1);
  EXPECT_NE(box.rule_log().back().find("log stopped"), std::string::npos);
}

}  // namespace

namespace {

// One location by the maker's method on a host of the test's making:
// attempts Load-pulse-read until it reads back (at most tries), then over
// further pulses, each after a Load Data unless bare.
struct MakerHost {
  TestHost& host;
  int attempts(std::uint16_t word, int tries) { return host.program_word(word, tries); }
  void over(std::uint16_t word, int n, bool bare = false) {
    for (int i = 0; i < n; ++i) {
      if (!bare) host.load_data(word);
      host.pulse();
    }
  }
};

SimOptions maker_options(const char* text) {
  SimOptions options;
  std::string error;
  EXPECT_EQ(sim_parse_options(text, &options, &error), 0) << error;
  return options;
}

}  // namespace

// Each of the maker's rules, broken once, is one line of the log; kept, none.
// Without algorithm=maker the same host breaks nothing.
TEST(SimRules, TheMakersMethodIsCheckedWhenTheBoxIsSetForIt) {
  const struct {
    const char* what;
    const char* options;
    void (*run)(MakerHost& m);
    const char* line;  // nullptr: the log stays empty
  } cases[] = {
      {"kept", "algorithm=maker,pulses=0:2",
       [](MakerHost& m) {
         EXPECT_EQ(m.attempts(0x123, 8), 2);
         m.over(0x123, 22);
       },
       nullptr},
      {"the factor set", "algorithm=maker,overprogram=3",
       [](MakerHost& m) {
         m.attempts(0x123, 8);
         m.over(0x123, 3);
       },
       nullptr},
      {"nine attempts", "algorithm=maker,pulses=0:9",
       [](MakerHost& m) {
         EXPECT_EQ(m.attempts(0x123, 9), 9);
         m.over(0x123, 99);
       },
       "programming attempt 9 at 0x000, more than the maker's 8"},
      {"a failure after eight is no broken rule", "algorithm=maker,stuck=0",
       [](MakerHost& m) { EXPECT_EQ(m.attempts(0x123, 8), 9); }, nullptr},
      {"too few", "algorithm=maker",
       [](MakerHost& m) {
         m.attempts(0x123, 8);
         m.over(0x123, 10);
       },
       "10 over-programming pulses at 0x000 after 1 attempt, fewer than 11 x 1"},
      {"too many", "algorithm=maker",
       [](MakerHost& m) {
         m.attempts(0x123, 8);
         m.over(0x123, 12);
       },
       "12 over-programming pulses at 0x000 after 1 attempt, more than 11 x 1"},
      {"no Load Data", "algorithm=maker,overprogram=1",
       [](MakerHost& m) {
         m.attempts(0x123, 8);
         m.over(0x123, 1, true);
       },
       "Begin Programming at 0x000 without a Load Data before it"},
  };
  for (const auto& c : cases) {
    for (bool maker : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (maker ? " (maker)" : " (classic)"));
      std::string text = c.options;
      // The same chip, its algorithm= and overprogram= items left out.
      if (!maker) {
        std::size_t comma = text.find(',');
        text = comma == std::string::npos ? "" : text.substr(comma + 1);
        if (text.rfind("overprogram", 0) == 0) text.clear();
      }
      SimBox box(maker_options(text.c_str()));
      TestHost host(&box);
      host.open_visit();
      host.increment();
      MakerHost m{host};
      c.run(m);
      host.increment();
      host.power_off();
      std::string log = log_text(box);
      if (!maker || c.line == nullptr) {
        EXPECT_EQ(log, "");
      } else {
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
      }
    }
  }
}

// The configuration word wants 10 ms of pulses in all, and VPP must rise
// within 9 ms of VDD.
TEST(SimRules, TheMakersConfigurationWordAndVppRise) {
  for (int pulses : {99, 100}) {
    SCOPED_TRACE(pulses);
    SimBox box(maker_options("algorithm=maker"));
    TestHost host(&box);
    host.pulse_ns = 100500;
    host.open_visit();
    MakerHost{host}.over(0x00A, pulses);
    EXPECT_EQ(host.read_data(), 0x00A);
    host.power_off();
    std::string log = log_text(box);
    if (pulses == 100)
      EXPECT_EQ(log, "");
    else
      EXPECT_NE(log.find("configuration word programmed for 99"), std::string::npos) << log;
  }
  for (int wait : {10000, 10800}) {
    SCOPED_TRACE(wait);
    SimBox box(maker_options("algorithm=maker"));
    TestHost host(&box);
    host.power_off();
    host.clear(0x01);
    host.clear(0x08);
    host.delay_ticks(wait);  // 8.38 ms, then 9.05 ms
    host.clear(0x04);
    host.delay_ticks(5);
    host.set(0x01);
    host.power_off();
    std::string log = log_text(box);
    if (wait == 10000)
      EXPECT_EQ(log, "");
    else
      EXPECT_NE(log.find("after VDD, later than 9 ms"), std::string::npos) << log;
  }
}
