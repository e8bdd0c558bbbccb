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

TEST_F(VcdTest, TimeStampsRiseAndTheWiresFollowTheTrace) {
  std::vector<TraceAccess> trace = trace_one_location();
  ASSERT_GT(trace.size(), 200u);

  std::ostringstream out;
  write_vcd(out, trace, "test");
  Dump d = read_vcd(out.str());
  EXPECT_EQ(d.timescale, "1us");
  EXPECT_EQ(d.wires, (std::vector<std::string>{"lpt378.vdd", "lpt378.vpp", "lpt378.clock",
                                               "lpt378.data_to_chip", "lpt378.data_from_chip",
                                               "lpt378.sense"}));

  // Replays the dump beside the trace: after all changes up to an access's
  // time, the wires show what that access's byte says.
  std::map<std::string, char> level;
  std::size_t next = 0;
  int checked = 0;
  for (std::size_t i = 0; i < trace.size(); ++i) {
    const TraceAccess& a = trace[i];
    while (next < d.changes.size() && d.changes[next].t <= a.t_us) {
      level[d.changes[next].wire] = d.changes[next].value;
      ++next;
    }
    // Only the last access of a microsecond decides what the dump shows.
    if (i + 1 < trace.size() && trace[i + 1].t_us == a.t_us) continue;
    SCOPED_TRACE(testing::Message() << a.t_us << (a.out ? " out " : " in ") << std::hex << a.port
                                    << " " << int{a.value});
    auto bit = [](bool b) { return b ? '1' : '0'; };
    if (a.out && a.port == 0x378) {
      EXPECT_EQ(level["lpt378.vdd"], bit(!(a.value & LatchVddOff)));
      EXPECT_EQ(level["lpt378.vpp"], bit(!(a.value & LatchVppOff)));
      EXPECT_EQ(level["lpt378.clock"], bit(!(a.value & LatchClock)));
      EXPECT_EQ(level["lpt378.data_to_chip"],
                (a.value & LatchDataRelease) ? 'z' : bit(!(a.value & LatchDataOutInv)));
      ++checked;
    } else if (!a.out && a.port == 0x379) {
      EXPECT_EQ(level["lpt378.data_from_chip"], bit(a.value & StatusDataIn));
      EXPECT_EQ(level["lpt378.sense"], bit(a.value & StatusSense));
      ++checked;
    }
    if (HasFailure()) break;
  }
  EXPECT_GT(checked, 200);
  EXPECT_EQ(next, d.changes.size()) << "changes after the last access";
}

}  // namespace
