#include "platform/station/station_sockets.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/output/output.h"

namespace {

int ReportFd = -1;
constexpr int MaxChildren = 2;
volatile sig_atomic_t ChildPids[MaxChildren] = {};
volatile sig_atomic_t Interrupted = 0;
// The parent's ends of the pipes of the children forked so far: a later
// child closes them, or the first would never see its input end.
int ParentEnds[3 * MaxChildren] = {-1, -1, -1, -1, -1, -1};

void close_pair(int* p) {
  for (int i = 0; i < 2; ++i)
    if (p[i] >= 0) close(p[i]);
}

// Only async-signal-safe calls. A stopped child is continued, so that it
// takes the signal now.
void pass_to_children(int sig) {
  for (int i = 0; i < MaxChildren; ++i) {
    if (ChildPids[i] <= 0) continue;
    kill(static_cast<pid_t>(ChildPids[i]), sig);
    kill(static_cast<pid_t>(ChildPids[i]), SIGCONT);
  }
}

// The parent goes on after this: it passes on what the children say as they
// switch their boxes off, waits for them and ends with their status.
void forward(int sig) {
  Interrupted = 1;
  pass_to_children(sig);
}

// A fault of the parent itself (or an abort) cannot be returned from: the
// children, which did not fault, are ended with SIGTERM and waited for, so
// that both boxes are off, and only then does the parent end by the signal.
void forward_and_end(int sig) {
  pass_to_children(SIGTERM);
  for (int i = 0; i < MaxChildren; ++i) {
    if (ChildPids[i] <= 0) continue;
    while (waitpid(static_cast<pid_t>(ChildPids[i]), nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

// The signals whose default action does not end the process (they are
// ignored, continue or stop it, or cannot be caught), and SIGPIPE, which the
// parent ignores.
constexpr int NotForwarded[] = {SIGCHLD, SIGURG,  SIGWINCH, SIGCONT, SIGTSTP,
                                SIGTTIN, SIGTTOU, SIGSTOP,  SIGKILL, SIGPIPE};
// Those that come from the parent's own fault when they are not sent.
constexpr int Faults[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

bool one_of(int sig, const int* list, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (list[i] == sig) return true;
  return false;
}

}  // namespace

int station_fork(StationChild* child, std::string* error) {
  int output[2] = {-1, -1}, report[2] = {-1, -1}, control[2] = {-1, -1};
  if (pipe2(output, O_CLOEXEC) != 0 || pipe2(report, O_CLOEXEC) != 0 ||
      pipe2(control, O_CLOEXEC) != 0) {
    *error = std::string("cannot make a pipe: ") + strerror(errno);
    close_pair(output);
    close_pair(report);
    close_pair(control);
    return -1;
  }
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) {
    *error = std::string("cannot start a process: ") + strerror(errno);
    close_pair(output);
    close_pair(report);
    close_pair(control);
    return -1;
  }
  if (pid == 0) {
    // A socket whose parent is gone (SIGKILL, a crash) has no one to report
    // to and no one to take its next chip: SIGTERM switches its box off and
    // ends it. A parent that died before this line is caught by the test
    // after it. SIGTERM ignored where the line was started would leave the
    // box on: it is the socket's own ending now.
    struct sigaction term {};
    if (sigaction(SIGTERM, nullptr, &term) == 0 && term.sa_handler == SIG_IGN)
      signal(SIGTERM, SIG_DFL);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) raise(SIGTERM);
    // What the parent's output kept for its standard error is the parent's.
    output_forget(2);
    for (int& fd : ParentEnds) {
      if (fd >= 0) close(fd);
      fd = -1;
    }
    dup2(control[0], 0);
    dup2(output[1], 2);
    close_pair(output);
    close_pair(control);
    close(report[0]);
    ReportFd = report[1];
    return 0;
  }
  close(output[1]);
  close(report[1]);
  close(control[0]);
  child->pid = static_cast<int>(pid);
  child->output = output[0];
  child->report = report[0];
  child->control = control[1];
  for (int fd : {output[0], report[0], control[1]}) {
    for (int& slot : ParentEnds) {
      if (slot < 0) {
        slot = fd;
        break;
      }
    }
  }
  return child->pid;
}

bool station_in_socket() { return ReportFd >= 0; }

void station_report(const std::string& line) {
  if (ReportFd < 0) return;
  std::string text = line + "\n";
  ssize_t k;
  do {
    k = write(ReportFd, text.data(), text.size());
  } while (k < 0 && errno == EINTR);
}

void station_set_environment(const char* name, const std::string& value) {
  setenv(name, value.c_str(), 1);
}

void station_forward_signals(const int* pids, int n) {
  for (int i = 0; i < MaxChildren; ++i) ChildPids[i] = i < n ? pids[i] : 0;
  // Every signal that would end the parent, by this kernel's numbering up to
  // the last real-time one, as the sockets' own guard takes them. One the
  // line was started with ignored (nohup) stays ignored, as in the sockets.
  struct sigaction sa {};
  sigfillset(&sa.sa_mask);
  for (int sig = 1; sig <= SIGRTMAX; ++sig) {
    if (one_of(sig, NotForwarded, sizeof NotForwarded / sizeof NotForwarded[0])) continue;
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    sa.sa_handler =
        one_of(sig, Faults, sizeof Faults / sizeof Faults[0]) ? forward_and_end : forward;
    // No SA_RESTART: a wait for the user's Enter ends, and the run with it.
    sigaction(sig, &sa, nullptr);
  }
  signal(SIGPIPE, SIG_IGN);
}

int station_wait_read(const int* fds, int n, std::string* texts, bool* closed, bool* interrupted) {
  pollfd pfds[8];
  int count = 0;
  int index[8];
  for (int i = 0; i < n && count < 8; ++i) {
    if (fds[i] < 0 || closed[i]) continue;
    pfds[count] = {fds[i], POLLIN, 0};
    index[count++] = i;
  }
  *interrupted = Interrupted != 0;
  if (count == 0) return 0;
  if (poll(pfds, static_cast<nfds_t>(count), -1) < 0) {
    if (errno == EINTR) {
      *interrupted = true;
      return 0;
    }
    return -1;
  }
  for (int k = 0; k < count; ++k) {
    if (!(pfds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char buffer[4096];
    ssize_t got = read(pfds[k].fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      closed[index[k]] = true;
    } else {
      texts[index[k]].append(buffer, static_cast<std::size_t>(got));
    }
  }
  *interrupted = *interrupted || Interrupted != 0;
  return 0;
}

bool station_send(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t k = write(fd, text.data() + done, text.size() - done);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    done += static_cast<std::size_t>(k);
  }
  return true;
}

int station_wait_child(int pid) {
  int status = 0;
  pid_t got;
  do {
    got = waitpid(static_cast<pid_t>(pid), &status, 0);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return 255;
  for (int i = 0; i < MaxChildren; ++i)
    if (ChildPids[i] == pid) ChildPids[i] = 0;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 255;
}

void station_close_child_input(StationChild* child) {
  if (child->control >= 0) close(child->control);
  child->control = -1;
}

void station_close_child_pipes(StationChild* child) {
  station_close_child_input(child);
  for (int* fd : {&child->output, &child->report}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}
