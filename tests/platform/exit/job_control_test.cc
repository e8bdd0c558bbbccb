// A stop (Ctrl-Z, SIGTSTP from kill, a background job's SIGTTIN or SIGTTOU)
// never comes while the box is on (VDD or VPP): it waits for the write that
// switches the last supply off and comes right after it. A child in a process group of its own (so
// that the kernel does not throw the stop away as it does for an orphaned
// group) is watched through a pipe of the steps it got through.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/exit/exit_guard.h"
#include "platform/ports/ports.h"
#include "platform/ports/ports_test_hooks.h"

namespace {

void step(int fd, char c) {
  if (write(fd, &c, 1) != 1) _exit(2);
}

std::string steps_so_far(int fd) {
  std::string seen;
  char c;
  while (read(fd, &c, 1) == 1) seen += c;
  return seen;
}

TEST(JobControlTest, AStopWaitsUntilTheBoxIsOff) {
  struct Case {
    int sig;
    std::uint8_t latch;   // written before the signal
    const char* at_stop;  // the steps taken when the process stopped
  };
  const Case cases[] = {
      {SIGTSTP, 0xF3, "ab"},  // VDD and VPP on: on to the write that switches VDD off
      {SIGTTOU, 0xF7, "ab"},
      // VPP alone on, VDD off, as the port doctor's VPP step leaves the box:
      // the box is on while either supply is.
      {SIGTSTP, 0xFB, "ab"},
      {SIGTTIN, 0xFB, "ab"},
      {SIGTSTP, 0xFF, "a"},  // the box off: at once
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.sig)) + ", latch " + std::to_string(c.latch));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      setpgid(0, 0);
      for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
      ports_test_reset();
      ports_test_use_virtual_clock();
      if (ports_test_attach_sim(1, "") != 0) _exit(3);
      exit_guard_install();
      outb(0x378, c.latch);
      step(fds[1], 'a');
      raise(c.sig);
      step(fds[1], 'b');
      outb(0x378, 0xF7);  // VPP off first, as power_off does
      outb(0x378, 0xFF);
      step(fds[1], 'c');
      _exit(0);
    }
    close(fds[1]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
    ASSERT_TRUE(WIFSTOPPED(status)) << "status " << status;
    EXPECT_EQ(WSTOPSIG(status), c.sig);
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    EXPECT_EQ(steps_so_far(fds[0]), c.at_stop);
    kill(pid, SIGCONT);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    fcntl(fds[0], F_SETFL, 0);
    std::string rest = steps_so_far(fds[0]);
    EXPECT_EQ(std::string(c.at_stop) + rest, "abc");
    close(fds[0]);
  }
}

}  // namespace
