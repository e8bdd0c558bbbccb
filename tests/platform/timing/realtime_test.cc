// Real-time scheduling and locked memory for a device operation. Whether the
// system grants them depends on the machine (root, RLIMIT_RTPRIO, the
// container), so these tests hold either way: during the operation the
// program runs SCHED_FIFO or as before, and after it exactly as before.
#include "platform/timing/realtime.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <fstream>
#include <string>

namespace {

struct Scheduling {
  int policy = -1;
  int priority = -1;
  bool operator==(const Scheduling&) const = default;
};

Scheduling scheduling() {
  sched_param p{};
  sched_getparam(0, &p);
  return {sched_getscheduler(0), p.sched_priority};
}

// Kilobytes of locked memory, from /proc/self/status.
long locked_kb() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmLck:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

void expect_during(const Scheduling& before) {
  Scheduling now = scheduling();
  if (now == before) return;  // refused: goes on as before
  EXPECT_EQ(now.policy, SCHED_FIFO);
  EXPECT_EQ(now.priority, sched_get_priority_min(SCHED_FIFO));
}

// SCHED_BATCH is a policy any process may take, and not the default, so a
// restore that only put back the default would be caught.
TEST(RealtimeTest, TheSchedulingAndMemoryAreAsBeforeAfterTheOutermostEnd) {
  Scheduling original = scheduling();
  sched_param zero{};
  ASSERT_EQ(sched_setscheduler(0, SCHED_BATCH, &zero), 0);
  Scheduling before = scheduling();
  long locked_before = locked_kb();

  realtime_begin();
  expect_during(before);
  Scheduling during = scheduling();
  realtime_begin();  // nested: nothing changes, and its end changes nothing
  EXPECT_EQ(scheduling(), during);
  realtime_end();
  EXPECT_EQ(scheduling(), during);
  realtime_end();

  EXPECT_EQ(scheduling(), before);
  EXPECT_EQ(locked_kb(), locked_before);
  realtime_end();  // an end without a begin is harmless
  EXPECT_EQ(scheduling(), before);

  sched_param p{original.priority};
  sched_setscheduler(0, original.policy, &p);
}

// A program started real-time (chrt -f 5) keeps its own priority; it is not
// lowered to the least real-time one. Only where the system allows it.
TEST(RealtimeTest, AProgramStartedRealTimeKeepsItsPriority) {
  Scheduling original = scheduling();
  sched_param five{5};
  if (sched_setscheduler(0, SCHED_FIFO, &five) != 0) GTEST_SKIP() << "real-time is refused here";
  Scheduling before = scheduling();
  realtime_begin();
  EXPECT_EQ(scheduling(), before);
  realtime_end();
  EXPECT_EQ(scheduling(), before);
  sched_param p{original.priority};
  sched_setscheduler(0, original.policy, &p);
}

}  // namespace
