// The margin a long wait's sleep leaves before the wait's end, learnt from
// how late the sleeps woke: fed made-up lateness, no clock involved.
#include "platform/timing/wake_margin.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr std::uint64_t ShortWaitNs = 84000;    // 100 ticks
constexpr std::uint64_t LoadWaitNs = 838000;    // 1000 ticks
constexpr std::uint64_t PowerWaitNs = 8380000;  // 10000 ticks

TEST(WakeMargin, EveryClassStartsAt25us) {
  WakeMargins m;
  for (std::uint64_t wait : {ShortWaitNs, LoadWaitNs, PowerWaitNs})
    EXPECT_EQ(wake_margin(m, wait), 25000u) << wait;
}

// Sleeps of one class, their lateness repeating pattern: where the margin
// stands after `sleeps` of them.
TEST(WakeMargin, FollowsWhatNineInTenSleepsStayWithin) {
  struct Case {
    const char* what;
    std::vector<std::uint64_t> pattern;
    int sleeps;
    std::uint64_t least, most;
  };
  const Case cases[] = {
      {"always 5 us late: down to it", {5000}, 1000, 5000 - WakeMarginDownNs, 6000},
      {"always 40 us late: up to it", {40000}, 100, 40000 - WakeMarginDownNs, 41000},
      {"one in ten 50 us late: the margin that covers nine stays",
       {5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000, 50000},
       2000,
       24000,
       26000},
      {"one in five 50 us late: up to cover it",
       {5000, 5000, 5000, 5000, 50000},
       1000,
       49000,
       51000},
      {"one sleep 10 ms late: 1 us up only", {10000000}, 1, 26000, 26000},
      {"on time always: no lower than the least", {0}, 5000, WakeMarginLeastNs, WakeMarginLeastNs},
      {"a second late always: no higher than the most",
       {1000000000},
       500,
       WakeMarginMostNs,
       WakeMarginMostNs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WakeMargins m;
    for (int i = 0; i < c.sleeps; ++i)
      wake_margin_learn(&m, LoadWaitNs, c.pattern[static_cast<std::size_t>(i) % c.pattern.size()]);
    EXPECT_GE(wake_margin(m, LoadWaitNs), c.least);
    EXPECT_LE(wake_margin(m, LoadWaitNs), c.most);
  }
}

TEST(WakeMargin, EachClassOfWaitLearnsOnItsOwn) {
  WakeMargins m;
  for (int i = 0; i < 1000; ++i) wake_margin_learn(&m, ShortWaitNs, 3000);
  EXPECT_LT(wake_margin(m, ShortWaitNs), 5000u);
  EXPECT_EQ(wake_margin(m, 150000), wake_margin(m, ShortWaitNs));
  EXPECT_EQ(wake_margin(m, LoadWaitNs), 25000u);
  EXPECT_EQ(wake_margin(m, PowerWaitNs), 25000u);
}

}  // namespace
