#include "platform/timing/realtime.h"

#include <linux/capability.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

int Depth = 0;
bool Rescheduled = false;
int SavedPolicy = SCHED_OTHER;
sched_param SavedParam{};
bool Locked = false;
int SavedSlack = -1;

bool limit_is_infinite(int resource) {
  rlimit r{};
  return getrlimit(resource, &r) == 0 && r.rlim_cur == RLIM_INFINITY;
}

bool has_capability(int cap) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  return (data[cap / 32].effective & (1u << (cap % 32))) != 0;
}

// A real-time process that runs longer than RLIMIT_RTTIME without sleeping
// gets SIGXCPU, then SIGKILL: that would end a programming run half way, so
// real-time is asked for only when no such limit is set.
void raise_scheduling() {
  if (!limit_is_infinite(RLIMIT_RTTIME)) return;
  int policy = sched_getscheduler(0);
  if (policy < 0 || sched_getparam(0, &SavedParam) != 0) return;
  int base = policy & ~SCHED_RESET_ON_FORK;
  // Started real-time already (chrt): that is kept as it is.
  if (base == SCHED_FIFO || base == SCHED_RR) return;
  sched_param fifo{};
  fifo.sched_priority = sched_get_priority_min(SCHED_FIFO);
  if (sched_setscheduler(0, SCHED_FIFO, &fifo) != 0) return;
  SavedPolicy = policy;
  Rescheduled = true;
}

// Locking everything, now and in future, counts every mapping against
// RLIMIT_MEMLOCK; under a finite limit a later allocation could fail in the
// middle of an operation. So the memory is locked only when no limit applies:
// an infinite one, or the privilege (CAP_IPC_LOCK) to lock past it.
void lock_memory() {
  if (!limit_is_infinite(RLIMIT_MEMLOCK) && !has_capability(CAP_IPC_LOCK)) return;
  Locked = mlockall(MCL_CURRENT | MCL_FUTURE) == 0;
}

}  // namespace

void realtime_begin() {
  if (Depth++ > 0) return;
  raise_scheduling();
  lock_memory();
  // The link sleeps through its long waits to shortly before their end: a
  // wake-up the kernel may put off by its default 50 us of timer slack
  // would stretch every such wait.
  SavedSlack = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
  if (SavedSlack > 0) prctl(PR_SET_TIMERSLACK, 1000UL, 0, 0, 0);
}

void realtime_end() {
  if (Depth == 0 || --Depth > 0) return;
  if (SavedSlack > 0) prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(SavedSlack), 0, 0, 0);
  SavedSlack = -1;
  if (Locked) munlockall();
  Locked = false;
  if (Rescheduled) sched_setscheduler(0, SavedPolicy, &SavedParam);
  Rescheduled = false;
}
