// Two sockets at once (-p lpt1,lpt2) end as one: whatever signal ends the
// parent reaches both socket processes, which switch their boxes off, and
// the parent ends only after both; a socket whose parent is killed outright
// switches its box off and ends too. With --json each socket says its own
// port. The built binary on two simulated boxes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/vterm_session.h"
#include "support/built_program.h"
#include "support/scratch_dir.h"

using nlohmann::json;

namespace {

// The writes to a port's data register in a trace, in order.
std::vector<int> data_writes(const std::string& trace, const char* port) {
  std::vector<int> writes;
  std::ifstream in(trace);
  std::string us, dir, where, byte;
  while (in >> us >> dir >> where >> byte)
    if (dir == "out" && where == port) writes.push_back(std::stoi(byte, nullptr, 16));
  return writes;
}

void write_program(const std::string& path) {
  std::ofstream f(path, std::ios::binary);
  for (int w : {0x025, 0xA01, 0x0C5, 0x006, 0x040})
    f << static_cast<char>(w & 0xFF) << static_cast<char>(w >> 8);
}

// pic8prog started in a session of its own without a terminal, as a line's
// script starts it (a terminal's hangup would end the sockets by itself),
// standard input from /dev/null and standard error into err_path; keep_fd
// is inherited. Its pid.
pid_t start_alone(const std::vector<std::string>& args,
                  const std::vector<std::pair<std::string, std::string>>& env,
                  const std::string& cwd, const std::string& err_path, int keep_fd) {
  std::string program = built_pic8prog();
  if (program.empty()) return -1;
  pid_t pid = fork();
  if (pid != 0) return pid;
  setsid();
  int in = open("/dev/null", O_RDONLY);
  int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || err < 0 || chdir(cwd.c_str()) != 0) _exit(127);
  dup2(in, 0);
  dup2(err, 1);
  dup2(err, 2);
  fcntl(keep_fd, F_SETFD, 0);
  for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
  std::vector<char*> argv = {program.data()};
  std::vector<std::string> words = args;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(127);
}

// Waits (bounded, 10 s) for pid to end: its exit status or 128 + the signal
// that ended it, -1 when it had to be killed.
int wait_bounded(pid_t pid) {
  for (int i = 0; i < 1000; ++i) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    timespec pause = {0, 10000000};
    nanosleep(&pause, nullptr);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

// Waits (bounded, 10 s) until fd can be read or is closed.
bool readable(int fd) {
  pollfd p = {fd, POLLIN, 0};
  return poll(&p, 1, 10000) > 0;
}

struct Ending {
  const char* name;
  int sig;
};
void PrintTo(const Ending& e, std::ostream* os) { *os << "SIG" << e.name; }

class TwoSocketsEnding : public ::testing::TestWithParam<Ending> {};

// Both simulated boxes tell one socket of the test when their first
// programming pulse begins and hold their chips there, VDD and VPP on; then
// the parent gets the signal. When it has ended, no process holds the box's
// socket any more (both sockets' processes have ended) and each trace ends
// with the box off over a latch that had both supplies on.
TEST_P(TwoSocketsEnding, BothBoxesAreOffWhenTheLineEnds) {
  const int sig = GetParam().sig;
  ScratchDir dir;
  write_program(dir.path("prog.obj"));
  int box_socket[2];  // the program's end, the test's end
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, box_socket), 0);
  const std::string sim = "sim:notify-fd=" + std::to_string(box_socket[0]) + ",notify-at=0";
  pid_t pid = start_alone(
      {"-p", "lpt1,lpt2", "program", "prog.obj"},
      {{"PIC8PROG_LPT1", sim}, {"PIC8PROG_LPT2", sim}, {"PIC8PROG_TRACE", dir.path("trace")}},
      dir.dir(), dir.path("stderr"), box_socket[0]);
  ASSERT_GT(pid, 0);
  close(box_socket[0]);
  std::string told;
  while (told.size() < 8) {
    ASSERT_TRUE(readable(box_socket[1])) << told;
    char buffer[16];
    ssize_t got = recv(box_socket[1], buffer, sizeof buffer, MSG_DONTWAIT);
    ASSERT_GT(got, 0) << told;
    told.append(buffer, static_cast<std::size_t>(got));
  }
  EXPECT_EQ(told, "000\n000\n");
  kill(pid, sig);
  int status = wait_bounded(pid);
  std::string said = ScratchDir::read_file(dir.path("stderr"));
  EXPECT_EQ(status, 128 + sig) << said;
  if (sig == SIGKILL) {
    // Nothing waited: the kernel tells the orphans, which end on their own.
    ASSERT_TRUE(readable(box_socket[1]));
  }
  char c;
  EXPECT_EQ(recv(box_socket[1], &c, 1, MSG_DONTWAIT), 0) << "a socket's process still runs";
  close(box_socket[1]);
  for (const char* lpt : {"lpt1", "lpt2"}) {
    SCOPED_TRACE(lpt);
    std::vector<int> writes =
        data_writes(dir.path("trace." + std::string(lpt)), lpt[3] == '1' ? "378" : "278");
    ASSERT_GE(writes.size(), 3u);
    EXPECT_EQ(writes.back(), 0xFF) << std::hex << writes.back();
    EXPECT_EQ(writes[writes.size() - 3] & 0x0C, 0)
        << "VDD and VPP were not both on: " << std::hex << writes[writes.size() - 3];
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, TwoSocketsEnding,
                         ::testing::Values(Ending{"USR1", SIGUSR1}, Ending{"ALRM", SIGALRM},
                                           Ending{"PWR", SIGPWR}, Ending{"INT", SIGINT},
                                           Ending{"TERM", SIGTERM}, Ending{"HUP", SIGHUP},
                                           Ending{"RTMIN_3", SIGRTMIN + 3}, Ending{"SEGV", SIGSEGV},
                                           Ending{"KILL", SIGKILL}),
                         [](const ::testing::TestParamInfo<Ending>& p) { return p.param.name; });

// A good chip in LPT1 and a bad one in LPT2: each socket's events and
// summary carry its own port, and the parent's summary names both with the
// worst status.
TEST(TwoSocketsJson, EachSocketSaysItsOwnPort) {
  ScratchDir dir;
  write_program(dir.path("prog.obj"));
  SessionOptions o;
  o.cwd = dir.dir();
  o.env = {{"PIC8PROG_LPT1", "sim:file=" + dir.path("chip1.txt")},
           {"PIC8PROG_LPT2", "sim:stuck=0x001,file=" + dir.path("chip2.txt")}};
  o.args = {"--json", "-p", "lpt1,lpt2", "program", "prog.obj"};
  std::string out;
  ExitResult r = run_without_terminal(30000, o, &out);
  EXPECT_EQ(r.status, 1) << r.stderr_text;
  std::istringstream lines(out);
  std::string line;
  std::vector<json> summaries;
  // Each socket's phases, by the port its events carry: both sockets went
  // through all three, so events that all said one port would show here.
  std::vector<std::string> phases[2];
  while (std::getline(lines, line)) {
    json event = json::parse(line);
    if (event["event"] == "summary") {
      summaries.push_back(event);
      continue;
    }
    ASSERT_TRUE(event["port"] == "LPT1" || event["port"] == "LPT2") << line;
    if (event["event"] == "phase")
      phases[event["port"] == "LPT1" ? 0 : 1].push_back(event["phase"]);
  }
  const std::vector<std::string> all_three = {"checking", "programming", "verifying"};
  EXPECT_EQ(phases[0], all_three) << out;
  EXPECT_EQ(phases[1], all_three) << out;
  ASSERT_EQ(summaries.size(), 3u) << out;
  std::vector<std::pair<std::string, int>> socket_ends;
  for (std::size_t i = 0; i + 1 < summaries.size(); ++i)
    socket_ends.emplace_back(summaries[i]["port"], summaries[i]["status"]);
  std::sort(socket_ends.begin(), socket_ends.end());
  EXPECT_EQ(socket_ends, (std::vector<std::pair<std::string, int>>{{"LPT1", 0}, {"LPT2", 1}}));
  const json& line_summary = summaries.back();
  EXPECT_EQ(line_summary["port"], "LPT1,LPT2");
  EXPECT_EQ(line_summary["status"], 1);
  EXPECT_EQ(line_summary["sockets"],
            json::parse(R"([{"port":"LPT1","status":0},{"port":"LPT2","status":1}])"));
}

}  // namespace
