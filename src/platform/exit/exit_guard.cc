#include "platform/exit/exit_guard.h"

#include <signal.h>

#include <cstdlib>

#include "platform/dos/dos.h"
#include "platform/exit/job_control.h"
#include "platform/ports/ports.h"
#include "platform/terminal/line_terminal.h"
#include "platform/terminal/terminal.h"

namespace {

// The signals whose default action does not end the process: they are
// ignored (SIGCHLD, SIGURG, SIGWINCH), continue it (SIGCONT), stop it
// (SIGTSTP, SIGTTIN, SIGTTOU, SIGSTOP) or cannot be caught (SIGKILL). Every
// other signal, on this kernel's numbering, ends the process by default and is
// guarded: SIGTERM, SIGHUP, SIGINT, SIGQUIT, the crashes, SIGIO, SIGPWR,
// SIGSTKFLT, SIGSYS, SIGTRAP, the real-time signals and any the kernel adds.
// The terminal code has its own handler for SIGWINCH.
constexpr int NotEnding[] = {SIGCHLD, SIGURG,  SIGWINCH, SIGCONT, SIGTSTP,
                             SIGTTIN, SIGTTOU, SIGSTOP,  SIGKILL};

bool Installed = false;
constexpr int MaxLastWords = 4;
void (*volatile LastWords[MaxLastWords])(int) = {};

bool ends_the_process(int sig) {
  for (int other : NotEnding)
    if (sig == other) return false;
  return true;
}

// The guarded signals, 1 to SIGRTMAX. The C library keeps the two below
// SIGRTMIN for its threads; sigaddset refuses them, and so does sigaction.
sigset_t guarded_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig = 1; sig <= SIGRTMAX; ++sig)
    if (ends_the_process(sig)) sigaddset(&set, sig);
  return set;
}

void set_action(int sig, void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sigaction(sig, &sa, nullptr);
}

// Runs with every guarded signal blocked, so the box is switched off once
// and the terminal restored once. Only async-signal-safe calls.
void on_signal(int sig) {
  // Writing the trace to a pipe whose reader quit, or past the file size
  // limit, raises SIGPIPE or SIGXFSZ; ignored, such a write just fails and
  // the signal that brought us here stays the one the process ends with.
  set_action(SIGPIPE, SIG_IGN);
  set_action(SIGXFSZ, SIG_IGN);
  ports_emergency_off();
  for (int i = 0; i < MaxLastWords; ++i)
    if (void (*run)(int) = LastWords[i]) run(sig);
  term_emergency_restore();
  line_terminal_emergency_restore();
  dos_remove_temporary_files();
  // The default action ends the process with the status its parent expects
  // (killed by sig, a core for the fatal ones). Only sig is let through, so
  // another guarded signal that came meanwhile cannot take its place.
  set_action(sig, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  raise(sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
}

}  // namespace

void exit_guard_install() {
  if (Installed) return;
  Installed = true;
  std::atexit(ports_close);
  job_control_install();
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sa.sa_mask = guarded_signals();
  for (int sig = 1; sig <= SIGRTMAX; ++sig) {
    if (sigismember(&sa.sa_mask, sig) != 1) continue;
    // A signal the program was started with ignored (nohup, a background
    // job of a shell without job control) cannot end it; it stays ignored.
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(sig, &sa, nullptr);
  }
}

void exit_guard_last_words(void (*run)(int sig)) {
  if (run == nullptr) return;
  for (int i = 0; i < MaxLastWords; ++i) {
    if (LastWords[i] == run) return;
    if (LastWords[i] == nullptr) {
      LastWords[i] = run;
      return;
    }
  }
}
