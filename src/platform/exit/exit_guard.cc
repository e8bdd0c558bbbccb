#include "platform/exit/exit_guard.h"

#include <signal.h>

#include <cstdlib>

#include "platform/dos/dos.h"
#include "platform/ports/ports.h"
#include "platform/terminal/terminal.h"

namespace {

constexpr int GuardedSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT,
                                  SIGSEGV, SIGBUS, SIGFPE,  SIGILL, SIGABRT};

bool Installed = false;

void on_signal(int sig) {
  ports_emergency_off();
  term_emergency_restore();
  dos_remove_temporary_files();
  // The default action ends the process with the status its parent expects
  // (killed by sig, a core for the fatal ones). The signal is blocked while
  // this handler runs, so it is delivered as soon as the handler returns; a
  // fault raised by an instruction repeats it and meets the default then.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  raise(sig);
}

}  // namespace

void exit_guard_install() {
  if (Installed) return;
  Installed = true;
  std::atexit(ports_close);
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  // Every guarded signal is held off while one is handled, so the box is
  // switched off once and the terminal restored once.
  sigemptyset(&sa.sa_mask);
  for (int sig : GuardedSignals) sigaddset(&sa.sa_mask, sig);
  for (int sig : GuardedSignals) sigaction(sig, &sa, nullptr);
}
