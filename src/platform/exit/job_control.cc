#include "platform/exit/job_control.h"

#include <errno.h>
#include <signal.h>

#include "platform/box/box_power.h"
#include "platform/terminal/terminal.h"

namespace {

constexpr int StopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// A stop asked for while a box was on; 0 when none waits.
volatile sig_atomic_t PendingStop = 0;
// SIGTTIN and SIGTTOU were ignored at start (a shell without job control).
bool BackgroundStopsIgnored[2] = {false, false};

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
  // Continued in the background (bg), the terminal is not the program's:
  // taking it back raises SIGTTOU, whose default action (the box is off)
  // stops the process until fg.
  sigset_t ttou;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigset_t before;
  sigprocmask(SIG_UNBLOCK, &ttou, &before);
  term_stop_resume();
  sigprocmask(SIG_SETMASK, &before, nullptr);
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

void set_handler(int sig, void (*handler)(int), int flags) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sa.sa_mask = stop_signals();
  sa.sa_flags = flags;
  sigaction(sig, &sa, nullptr);
}

// The kernel raises SIGTTIN and SIGTTOU for a background job's read or write
// of the terminal, and stops the job by default. While a box is on they are
// caught instead, without SA_RESTART: the call fails with EINTR (the output
// writer keeps the text, a key read finds no key) rather than go round and
// round raising the signal again. With every box off they are left to the
// kernel, which stops the job in the call and makes it again after SIGCONT.
void catch_background_stops() {
  if (!BackgroundStopsIgnored[0]) set_handler(SIGTTIN, on_stop_signal, 0);
  if (!BackgroundStopsIgnored[1]) set_handler(SIGTTOU, on_stop_signal, 0);
}

// The last box has just been switched off.
void stop_if_asked() {
  sigset_t stops = stop_signals();
  sigset_t old;
  sigprocmask(SIG_BLOCK, &stops, &old);
  if (!BackgroundStopsIgnored[0]) set_handler(SIGTTIN, SIG_DFL, 0);
  if (!BackgroundStopsIgnored[1]) set_handler(SIGTTOU, SIG_DFL, 0);
  int sig = PendingStop;
  PendingStop = 0;
  if (sig == SIGTTIN || sig == SIGTTOU) {
    // Left pending: unblocked, the kernel's own stop takes it.
    raise(sig);
  } else if (sig != 0) {
    stop_now(sig);
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

bool ignored(int sig) {
  struct sigaction old {};
  return sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
}

}  // namespace

void job_control_install() {
  BackgroundStopsIgnored[0] = ignored(SIGTTIN);
  BackgroundStopsIgnored[1] = ignored(SIGTTOU);
  box_power_when_on(catch_background_stops);
  box_power_when_off(BoxOffStep::Stop, stop_if_asked);
  // SIGTSTP is caught throughout, so that the screen gives the terminal back
  // around the stop; it comes from outside, and what it interrupted goes on.
  if (!ignored(SIGTSTP)) set_handler(SIGTSTP, on_stop_signal, SA_RESTART);
}
