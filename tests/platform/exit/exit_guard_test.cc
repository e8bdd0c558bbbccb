// Every way out of the program leaves the box switched off: a child process
// powers a simulated box up, traces its port, and is ended by a signal or by
// exit(1); the trace must end with VDD and VPP off.
#include "platform/exit/exit_guard.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "model/device_image.h"
#include "model/model_test_hooks.h"
#include "platform/ports/ports.h"
#include "platform/ports/ports_test_hooks.h"
#include "programmer/link.h"
#include "programmer/protocol.h"

namespace {

enum class Ending { Signal, Exit };

// Runs in the child: programming mode on LPT1, then a ready byte on fd, then
// commands until the end comes. Never returns.
[[noreturn]] void child(const std::string& trace, int fd, Ending ending) {
  rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  setenv("PIC8PROG_LPT1", "sim", 1);
  setenv("PIC8PROG_LPT2", "none", 1);
  setenv("PIC8PROG_TRACE", trace.c_str(), 1);
  ports_test_reset();
  reset_device_image();
  ports_open_from_environment();
  exit_guard_install();
  LinkScope link({LptBase});
  power_off();
  power_on();
  if (PortLatch != 0xF3) _exit(3);
  send_command(CmdIncrementAddress);
  if (ending == Ending::Exit) exit(1);  // as the window library ends on a bad handle
  char ready = 'r';
  if (write(fd, &ready, 1) != 1) _exit(4);
  for (;;) send_command(CmdIncrementAddress);
}

struct Outcome {
  int status = 0;
  std::vector<std::string> data_writes;  // "out 378 F3" lines of the trace
};

Outcome run_child(Ending ending, int sig) {
  std::string trace = ::testing::TempDir() + "exit_guard_trace_" + std::to_string(getpid());
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    child(trace, fds[1], ending);
  }
  close(fds[1]);
  Outcome out;
  if (ending == Ending::Signal) {
    char ready = 0;
    EXPECT_EQ(read(fds[0], &ready, 1), 1) << "the child did not reach programming mode";
    kill(pid, sig);
  }
  close(fds[0]);
  // Bounded: a child whose handler failed to end it is killed, and fails.
  pid_t done = 0;
  for (int i = 0; i < 500 && done == 0; ++i) {
    done = waitpid(pid, &out.status, WNOHANG);
    if (done == 0) usleep(10000);
  }
  if (done == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &out.status, 0);
    ADD_FAILURE() << "the child did not end";
  }
  std::ifstream in(trace);
  for (std::string line; std::getline(in, line);) {
    std::size_t at = line.find(" out 378 ");
    if (at != std::string::npos) out.data_writes.push_back(line.substr(at + 1));
  }
  std::remove(trace.c_str());
  return out;
}

unsigned last_byte(const std::vector<std::string>& writes) {
  return static_cast<unsigned>(std::stoul(writes.back().substr(8), nullptr, 16));
}

// Every signal whose default action ends the process and that can be caught.
TEST(ExitGuardTest, SignalsSwitchTheBoxOffAndEndWithTheSignal) {
  std::vector<int> signals = {SIGTERM, SIGHUP,   SIGINT,       SIGQUIT, SIGSEGV, SIGBUS,    SIGFPE,
                              SIGILL,  SIGABRT,  SIGUSR1,      SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                              SIGPIPE, SIGXFSZ,  SIGXCPU,      SIGSYS,  SIGTRAP, SIGSTKFLT, SIGPWR,
                              SIGIO,   SIGRTMIN, SIGRTMIN + 1, SIGRTMAX};
  for (int sig : signals) {
    SCOPED_TRACE(strsignal(sig));
    Outcome out = run_child(Ending::Signal, sig);
    ASSERT_TRUE(WIFSIGNALED(out.status)) << "status " << out.status;
    EXPECT_EQ(WTERMSIG(out.status), sig);
    ASSERT_GT(out.data_writes.size(), 30u);
    // The trace shows programming mode reached, then the box switched off.
    EXPECT_NE(std::find(out.data_writes.begin(), out.data_writes.end(), "out 378 F3"),
              out.data_writes.end());
    EXPECT_EQ(out.data_writes.back(), "out 378 FF");
    EXPECT_EQ(last_byte(out.data_writes), 0xFFu);
  }
}

void reset_all_signals() {
  for (int sig = 1; sig <= SIGRTMAX; ++sig) signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Whether sig, at its default action, ends a process on this kernel: a child
// raises it and is watched.
bool default_ends_the_process(int sig) {
  pid_t pid = fork();
  if (pid == 0) {
    rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    reset_all_signals();
    raise(sig);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, WUNTRACED);
  if (WIFSTOPPED(status)) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return false;
  }
  return WIFSIGNALED(status) && WTERMSIG(status) == sig;
}

// Walks every signal number rather than trusting a list: each one whose
// default action ends the process (SIGIO, SIGPWR, SIGSTKFLT and the
// real-time signals among them) must have the guard's handler.
TEST(ExitGuardTest, EverySignalThatEndsTheProcessByDefaultIsGuarded) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  if (pid == 0) {
    reset_all_signals();
    exit_guard_install();
    for (int sig = 1; sig <= SIGRTMAX; ++sig) {
      struct sigaction sa {};
      char handled =
          sigaction(sig, nullptr, &sa) == 0 && sa.sa_handler != SIG_DFL && sa.sa_handler != SIG_IGN
              ? 1
              : 0;
      if (write(fds[1], &handled, 1) != 1) _exit(1);
    }
    _exit(0);
  }
  close(fds[1]);
  std::vector<char> handled(static_cast<std::size_t>(SIGRTMAX) + 1, 0);
  const std::size_t want = static_cast<std::size_t>(SIGRTMAX);
  std::size_t got = 0;
  while (got < want) {
    ssize_t n = read(fds[0], handled.data() + 1 + got, want - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  close(fds[0]);
  ASSERT_EQ(got, want);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  int ending = 0;
  for (int sig = 1; sig <= SIGRTMAX; ++sig) {
    struct sigaction sa {};
    // SIGKILL and SIGSTOP cannot be caught; the C library keeps two numbers
    // below SIGRTMIN for itself and refuses them.
    if (sig == SIGKILL || sig == SIGSTOP || sigaction(sig, nullptr, &sa) != 0) continue;
    if (!default_ends_the_process(sig)) continue;
    ++ending;
    EXPECT_EQ(handled[static_cast<std::size_t>(sig)], 1) << sig << " " << strsignal(sig);
  }
  // The classic ones and SIGRTMIN..SIGRTMAX at least.
  EXPECT_GT(ending, 50);
}

// Signals that neither end nor stop the process keep their default: the
// terminal code owns SIGWINCH, and a continued program still holds the box.
// The stops are job control's (job_control_test.cc).
TEST(ExitGuardTest, SignalsThatDoNotEndTheProcessAreLeftAlone) {
  pid_t pid = fork();
  if (pid == 0) {
    exit_guard_install();
    for (int sig : {SIGCHLD, SIGWINCH, SIGURG, SIGCONT}) {
      struct sigaction sa {};
      if (sigaction(sig, nullptr, &sa) != 0 || sa.sa_handler != SIG_DFL) _exit(sig);
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "handled: " << strsignal(WEXITSTATUS(status));
}

TEST(ExitGuardTest, ExitSwitchesTheBoxOff) {
  Outcome out = run_child(Ending::Exit, 0);
  ASSERT_TRUE(WIFEXITED(out.status));
  EXPECT_EQ(WEXITSTATUS(out.status), 1);
  ASSERT_FALSE(out.data_writes.empty());
  EXPECT_EQ(out.data_writes.back(), "out 378 FF");
}

}  // namespace
