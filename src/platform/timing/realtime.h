#pragma once

// The machine for the timing-critical loops. While a device operation runs,
// realtime_begin asks for SCHED_FIFO at the lowest real-time priority and
// locks the program's memory, so that neither another process nor a page
// fault comes between the writes of a frame or stretches a pulse; realtime_end
// puts back the scheduling the program had and unlocks its memory. What the
// system refuses (no privilege, RLIMIT_RTPRIO 0, no room under
// RLIMIT_MEMLOCK) is left as it was, silently: the delays are minimums and
// hold either way; real-time only keeps them close to what they ask for.
//
// realtime_begin also sets the process's timer slack to 1 us (put back by
// realtime_end), so that the link's sleeps through its long waits end when
// asked, not up to the kernel's default 50 us later.
//
// The calls nest: only the outermost pair changes anything.
void realtime_begin();
void realtime_end();

// For one operation: begun here, ended on every way out, an exception too.
struct RealtimeScope {
  RealtimeScope() { realtime_begin(); }
  ~RealtimeScope() { realtime_end(); }
  RealtimeScope(const RealtimeScope&) = delete;
  RealtimeScope& operator=(const RealtimeScope&) = delete;
};
