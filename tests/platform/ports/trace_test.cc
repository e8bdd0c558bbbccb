// The access trace stops, never the program, when its writes fail: a pipe
// whose reader quit, the file size limit, a full disk, a reader that stopped
// reading. Neither SIGPIPE nor SIGXFSZ reaches the program (the exit guard
// would end it), the file keeps whole lines, and the reason is told once.
#include "platform/ports/trace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/box/box_power.h"

namespace {

volatile sig_atomic_t SignalsSeen = 0;
void count_signal(int) { SignalsSeen = SignalsSeen + 1; }

// SIGPIPE and SIGXFSZ counted instead of ending the test, and put back after.
class TraceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SignalsSeen = 0;
    struct sigaction sa {};
    sa.sa_handler = count_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGPIPE, &sa, &saved_pipe_);
    sigaction(SIGXFSZ, &sa, &saved_xfsz_);
    dir_ = ::testing::TempDir() + "trace_test_" + std::to_string(getpid());
    mkdir(dir_.c_str(), 0700);
  }
  void TearDown() override {
    trace_close();
    sigaction(SIGPIPE, &saved_pipe_, nullptr);
    sigaction(SIGXFSZ, &saved_xfsz_, nullptr);
    for (const std::string& p : made_) unlink(p.c_str());
    rmdir(dir_.c_str());
  }
  std::string path(const std::string& name) {
    made_.push_back(dir_ + "/" + name);
    return made_.back();
  }
  static void trace_lines(int n) {
    for (int i = 0; i < n; ++i)
      trace_access(static_cast<std::uint64_t>(i) * 1000, true, 0x378, 0xF3);
  }

 private:
  struct sigaction saved_pipe_ {
  }, saved_xfsz_{};
  std::string dir_;
  std::vector<std::string> made_;
};

const std::regex LineForm("[0-9]+ out 378 F3");

std::vector<std::string> lines_of(const std::string& file, bool* ends_whole) {
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  *ends_whole = text.empty() || text.back() == '\n';
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(text.substr(start, nl - start));
  return lines;
}

TEST_F(TraceTest, WhileWritesSucceedTheNoticeIsEmptyAndTakingItWritesTheLinesOut) {
  std::string file = path("trace.txt");
  ASSERT_EQ(trace_open(file, nullptr), 0);
  trace_lines(3);
  EXPECT_EQ(trace_take_notice(), "");
  bool whole = false;
  std::vector<std::string> lines = lines_of(file, &whole);
  EXPECT_EQ(lines.size(), 3u);
  for (const std::string& line : lines) EXPECT_TRUE(std::regex_match(line, LineForm)) << line;
  EXPECT_TRUE(trace_active());
}

TEST_F(TraceTest, APipeWhoseReaderQuitStopsTheTraceWithoutSigpipe) {
  std::string fifo = path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(trace_open(fifo, nullptr), 0);
  close(reader);
  trace_lines(10);
  EXPECT_EQ(trace_take_notice(), "Trace stopped: " + fifo + ": Broken pipe");
  EXPECT_EQ(trace_take_notice(), "") << "told twice";
  EXPECT_FALSE(trace_active());
  trace_lines(10);  // programming goes on after the trace stopped
  EXPECT_EQ(SignalsSeen, 0);
}

TEST_F(TraceTest, TheFileSizeLimitStopsTheTraceWithoutSigxfszAndKeepsWholeLines) {
  std::string file = path("trace.txt");
  ASSERT_EQ(trace_open(file, nullptr), 0);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 1000;  // not a multiple of the line length: the limit cuts a line
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  trace_lines(200);
  std::string notice = trace_take_notice();
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(notice, "Trace stopped: " + file + ": File too large");
  EXPECT_EQ(trace_take_notice(), "");
  EXPECT_EQ(SignalsSeen, 0);
  bool whole = false;
  std::vector<std::string> lines = lines_of(file, &whole);
  EXPECT_TRUE(whole) << "the trace ends in a torn line";
  ASSERT_FALSE(lines.empty());
  for (const std::string& line : lines) EXPECT_TRUE(std::regex_match(line, LineForm)) << line;
}

TEST_F(TraceTest, AFullDiskStopsTheTraceWithOneNotice) {
  ASSERT_EQ(trace_open("/dev/full", nullptr), 0);
  trace_lines(10);
  EXPECT_EQ(trace_take_notice(), "Trace stopped: /dev/full: No space left on device");
  EXPECT_EQ(trace_take_notice(), "");
  EXPECT_FALSE(trace_active());
}

// A reader that is there but no longer reads must not hold the program in a
// blocked write, with every signal held off and the box perhaps on. The
// program waits TraceStalledReaderMs; the test need not.
TEST_F(TraceTest, AReaderThatStopsReadingStopsTheTrace) {
  std::string fifo = path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  fcntl(reader, F_SETPIPE_SZ, 4096);
  ASSERT_EQ(trace_open(fifo, nullptr, 20), 0);
  trace_lines(1000);
  EXPECT_EQ(trace_take_notice(), "Trace stopped: " + fifo + ": the reader does not keep up");
  close(reader);
  EXPECT_EQ(SignalsSeen, 0);
}

// While a box is on nothing may wait for a reader: a pulse would grow by the
// wait. What the pipe does not take is kept and written, whole and in order,
// once the box is off.
TEST_F(TraceTest, WithTheBoxOnAStalledReaderIsNotWaitedFor) {
  std::string fifo = path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  fcntl(reader, F_SETPIPE_SZ, 4096);
  // A reader that takes its time once the box is off is waited for.
  ASSERT_EQ(trace_open(fifo, nullptr, 5000), 0);
  box_power_before_write(0, 0xF7);  // VDD on
  box_power_after_write(0, 0xF7);
  constexpr int Lines = 10000;  // far more than the buffer and the pipe hold
  trace_lines(Lines);
  EXPECT_TRUE(trace_active()) << "waited for the reader with the box on";
  fcntl(reader, F_SETFL, fcntl(reader, F_GETFL) & ~O_NONBLOCK);
  std::string got;
  std::thread drain([&] {
    char chunk[4096];
    for (ssize_t n; (n = read(reader, chunk, sizeof chunk)) > 0;) got.append(chunk, n);
  });
  box_power_before_write(0, 0xFF);
  box_power_after_write(0, 0xFF);
  trace_close();
  drain.join();
  close(reader);
  box_power_forget(0);
  int lines = 0;
  std::size_t start = 0;
  for (std::size_t nl; (nl = got.find('\n', start)) != std::string::npos; start = nl + 1) {
    ASSERT_TRUE(std::regex_match(got.substr(start, nl - start), LineForm));
    ++lines;
  }
  EXPECT_EQ(lines, Lines);
  EXPECT_EQ(start, got.size());
}

// Opening a FIFO waits for its reader; the program must not wait at start
// for a reader that never comes. The open runs in a child, so that a wait
// fails the test instead of hanging it.
TEST_F(TraceTest, AFifoWithoutAReaderIsRefusedAtOnce) {
  std::string fifo = path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  if (pid == 0) {
    std::string error;
    std::string said = std::to_string(trace_open(fifo, &error)) + " " + error;
    _exit(write(fds[1], said.data(), said.size()) > 0 ? 0 : 1);
  }
  close(fds[1]);
  pollfd p = {fds[0], POLLIN, 0};
  bool answered = poll(&p, 1, 10000) == 1;
  char said[256] = {};
  if (answered) {
    EXPECT_GT(read(fds[0], said, sizeof said - 1), 0);
  }
  close(fds[0]);
  if (!answered) kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  ASSERT_TRUE(answered) << "the open waits for a reader";
  EXPECT_EQ(std::string(said), "-1 " + fifo + ": a FIFO without a reader, so no trace is written");
}

}  // namespace
