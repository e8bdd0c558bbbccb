#include "platform/exit/job_control.h"

#include <errno.h>
#include <signal.h>

#include "platform/ports/box_power.h"
#include "platform/terminal/terminal.h"

namespace {

constexpr int StopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// A stop asked for while a box was on; 0 when none waits.
volatile sig_atomic_t PendingStop = 0;

sigset_t stop_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : StopSignals) sigaddset(&set, sig);
  return set;
}

// Stops the process by sig's default action and returns once it goes on.
// Async-signal-safe: it runs in the handler, or at the end of a visit.
void stop_now(int sig) {
  sigset_t stops = stop_signals();
  sigset_t old;
  sigprocmask(SIG_BLOCK, &stops, &old);
  // SIGTTIN and SIGTTOU come to a background job: the terminal is another
  // job's then, and is left alone.
  if (sig == SIGTSTP) term_stop_suspend();
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction mine {};
  sigaction(sig, &stop, &mine);
  raise(sig);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  // The process stops here, and goes on from here after SIGCONT.
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  sigprocmask(SIG_SETMASK, &old, nullptr);
  sigaction(sig, &mine, nullptr);
  term_stop_resume();
}

void on_stop_signal(int sig) {
  int saved_errno = errno;
  if (box_power_on()) {
    PendingStop = sig;
  } else {
    stop_now(sig);
  }
  errno = saved_errno;
}

// The last box has just been switched off.
void stop_if_asked() {
  sigset_t stops = stop_signals();
  sigset_t old;
  sigprocmask(SIG_BLOCK, &stops, &old);
  int sig = PendingStop;
  PendingStop = 0;
  if (sig != 0) stop_now(sig);
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace

void job_control_install() {
  box_power_when_off(BoxOffStep::Stop, stop_if_asked);
  for (int sig : StopSignals) {
    // Started with it ignored (a shell without job control), it stays so.
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction sa {};
    sa.sa_handler = on_stop_signal;
    sa.sa_mask = stop_signals();
    // The kernel raises SIGTTIN and SIGTTOU for a background job's read or
    // write and makes the call again after a handler that restarts it: with
    // the stop waiting for the box, that would go round and round. Without
    // SA_RESTART the call fails with EINTR, and the output writer keeps the
    // text. SIGTSTP comes from outside and restarts what it interrupted.
    sa.sa_flags = sig == SIGTSTP ? SA_RESTART : 0;
    sigaction(sig, &sa, nullptr);
  }
}
