// The Value Change Dump of a trace the program wrote: its time stamps rise
// and every wire holds, at each access, the level that access gives it.
#include "vcd.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "programmer/link.h"
#include "programmer/protocol.h"
#include "trace/trace_fixture.h"

namespace {

struct Change {
  std::uint64_t t;
  std::string wire;  // scope.name
  char value;
};

struct Dump {
  std::string timescale;
  std::vector<std::string> wires;
  std::vector<Change> changes;
};

// Reads the dump as a viewer would; a broken rule fails the test.
Dump read_vcd(const std::string& text) {
  Dump d;
  std::map<std::string, std::string> names;  // identifier -> scope.name
  std::istringstream in(text);
  std::string word, scope;
  bool defined = false;
  std::uint64_t t = 0;
  bool stamped = false;
  while (in >> word) {
    if (!defined) {
      if (word == "$timescale") in >> d.timescale;
      if (word == "$scope") in >> word >> scope;
      if (word == "$var") {
        std::string type, size, id, name;
        in >> type >> size >> id >> name;
        EXPECT_EQ(type, "wire");
        EXPECT_EQ(size, "1");
        EXPECT_EQ(names.count(id), 0u) << id;
        names[id] = scope + "." + name;
        d.wires.push_back(names[id]);
      }
      if (word == "$enddefinitions") defined = true;
      continue;
    }
    if (word == "$dumpvars" || word == "$end") continue;
    if (word[0] == '#') {
      std::uint64_t next = std::stoull(word.substr(1));
      if (stamped) {
        EXPECT_GT(next, t) << "time stamps must rise";
      }
      t = next;
      stamped = true;
      continue;
    }
    EXPECT_TRUE(stamped) << word;
    EXPECT_NE(std::string("01xz").find(word[0]), std::string::npos) << word;
    std::string id = word.substr(1);
    EXPECT_EQ(names.count(id), 1u) << word;
    d.changes.push_back({t, names[id], word[0]});
  }
  EXPECT_TRUE(defined);
  return d;
}

class VcdTest : public TraceTest {};

// The levels a wire shows after an access, by the access's byte.
std::map<std::string, char> levels_of(const TraceAccess& a) {
  auto bit = [](bool b) { return b ? '1' : '0'; };
  if (a.out && a.port == 0x378)
    return {{"lpt378.vdd", bit(!(a.value & BoxVddOff))},
            {"lpt378.vpp", bit(!(a.value & BoxVppOff))},
            {"lpt378.clock", bit(!(a.value & BoxClock))},
            {"lpt378.data_to_chip",
             (a.value & BoxDataRelease) ? 'z' : bit(!(a.value & BoxDataOutInv))}};
  if (!a.out && a.port == 0x379)
    return {{"lpt378.data_from_chip", bit(a.value & BoxDataIn)},
            {"lpt378.sense", bit(a.value & BoxSense)}};
  return {};
}

// Replays the dump beside the trace: each access that changes a wire has
// its changes, and only those, under a time stamp of its own within its
// microsecond.
TEST_F(VcdTest, EveryAccessHasItsOwnEdgesWithinItsMicrosecond) {
  std::vector<TraceAccess> recorded = trace_one_location();
  ASSERT_GT(recorded.size(), 200u);
  // As recorded on the virtual clock (1 us per access), and with three
  // accesses in each microsecond, as a fast port makes them.
  for (std::uint64_t per_us : {1, 3}) {
    SCOPED_TRACE(per_us);
    std::vector<TraceAccess> trace = recorded;
    for (TraceAccess& a : trace) a.t_us /= per_us;

    std::ostringstream out;
    write_vcd(out, trace, "test");
    Dump d = read_vcd(out.str());
    EXPECT_EQ(d.timescale, "1ns");
    EXPECT_EQ(d.wires, (std::vector<std::string>{"lpt378.vdd", "lpt378.vpp", "lpt378.clock",
                                                 "lpt378.data_to_chip", "lpt378.data_from_chip",
                                                 "lpt378.sense"}));
    // $dumpvars: the six initial levels.
    ASSERT_GE(d.changes.size(), 6u);
    std::map<std::string, char> level;
    for (std::size_t i = 0; i < 6; ++i) level[d.changes[i].wire] = d.changes[i].value;
    std::size_t next = 6;
    std::uint64_t last_t = 0;
    int stamped = 0;
    bool failed_before = HasFailure();
    for (const TraceAccess& a : trace) {
      SCOPED_TRACE(testing::Message() << a.t_us << (a.out ? " out " : " in ") << std::hex << a.port
                                      << " " << int{a.value});
      std::map<std::string, char> changed;
      for (const auto& [wire, value] : levels_of(a))
        if (level[wire] != value) changed[wire] = value;
      if (changed.empty()) continue;
      ASSERT_LE(next + changed.size(), d.changes.size());
      std::uint64_t t = d.changes[next].t;
      EXPECT_GE(t, a.t_us * 1000);
      EXPECT_LT(t, a.t_us * 1000 + 1000);
      if (stamped > 0) {
        EXPECT_GT(t, last_t);
      }
      std::map<std::string, char> dumped;
      for (std::size_t k = 0; k < changed.size(); ++k, ++next) {
        EXPECT_EQ(d.changes[next].t, t);
        dumped[d.changes[next].wire] = d.changes[next].value;
      }
      EXPECT_EQ(dumped, changed);
      for (const auto& [wire, value] : changed) level[wire] = value;
      last_t = t;
      ++stamped;
      if (HasFailure() && !failed_before) break;
    }
    EXPECT_GT(stamped, 100);
    EXPECT_EQ(next, d.changes.size()) << "changes after the last access";
  }
}

}  // namespace
