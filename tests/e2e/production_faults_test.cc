// A production line's log under faults: a record cut short by the file size
// limit is taken back and the run ends with the reason (status 2, not
// SIGXFSZ); a FIFO as the log or the serial file is refused at once; the
// hash is of the bytes loaded; a chip stopped by a signal gets its record;
// one long line of input is one Enter. The built binary on simulated chips.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/vterm_session.h"
#include "support/built_program.h"
#include "support/file_size_limit.h"
#include "support/scratch_dir.h"

using nlohmann::json;

namespace {

class ProductionFaults : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return scratch_.path(name); }
  std::string read(const std::string& name) const { return ScratchDir::read_file(path(name)); }

  ExitResult run(std::vector<std::string> args, const std::string& input = "") {
    SessionOptions o;
    o.args = std::move(args);
    o.cwd = scratch_.dir();
    o.env = {{"PIC8PROG_LPT1", "sim"}, {"PIC8PROG_LPT2", "none"}};
    o.input = input;
    std::string out;
    return run_without_terminal(30000, o, &out);
  }

  // Every line of the log parsed on its own: a line that is not whole JSON
  // fails the test.
  std::vector<json> records(const std::string& name = "log.jsonl") const {
    std::vector<json> all;
    std::istringstream in(read(name));
    std::string line;
    while (std::getline(in, line)) {
      EXPECT_TRUE(json::accept(line)) << line;
      if (json::accept(line)) all.push_back(json::parse(line));
    }
    return all;
  }

  void write_program(const std::string& name, int first_word) {
    std::ofstream f(path(name), std::ios::binary);
    for (int w : {first_word, 0xA01, 0x0C5, 0x006, 0x040})
      f << static_cast<char>(w & 0xFF) << static_cast<char>(w >> 8);
  }

  // A chip programmed with serial 0007 from a serial file whose lock another
  // process holds from the chip's first pulse on, so that the chip's end
  // cannot be written; extra: the simulated chip's options.
  ExitResult program_with_the_lock_held(const std::string& extra) {
    int box_socket[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, box_socket), 0);
    SessionOptions o;
    o.args = {"--log",      "log.jsonl", "--serial", "7",       "--serial-file",
              "serial.txt", "--loop",    "program",  "prog.obj"};
    o.cwd = scratch_.dir();
    o.env = {{"PIC8PROG_LPT1",
              "sim:notify-fd=" + std::to_string(box_socket[0]) + ",notify-at=0" + extra},
             {"PIC8PROG_LPT2", "none"}};
    o.inherit_fd = box_socket[0];
    VtermSession s(o);
    close(box_socket[0]);
    EXPECT_TRUE(s.wait_readable(box_socket[1]));
    EXPECT_NE(read("serial.txt").find("taken 0007 "), std::string::npos) << read("serial.txt");
    int held = open(path("serial.txt.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    EXPECT_GE(held, 0);
    EXPECT_EQ(flock(held, LOCK_EX), 0);
    EXPECT_EQ(send(box_socket[1], "g", 1, MSG_NOSIGNAL), 1);  // the chip goes on
    ExitResult r = s.wait_exit();
    close(box_socket[1]);
    close(held);
    return r;
  }

  // o run in the scratch directory on a simulated box that holds the chip at
  // its first access, until sig is sent: how the run ended, in *r.
  void signalled_at_first_access(SessionOptions o, int sig, ExitResult* r) {
    int box_socket[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, box_socket), 0);
    o.cwd = scratch_.dir();
    o.env.push_back(
        {"PIC8PROG_LPT1", "sim:notify-fd=" + std::to_string(box_socket[0]) + ",notify-at=0"});
    o.env.push_back({"PIC8PROG_LPT2", "none"});
    o.inherit_fd = box_socket[0];
    VtermSession s(o);
    close(box_socket[0]);
    ASSERT_TRUE(s.wait_readable(box_socket[1]));
    s.send_signal(sig);
    *r = s.wait_exit();
    close(box_socket[1]);
  }

  void SetUp() override { write_program("prog.obj", 0x025); }

  ScratchDir scratch_;
};

TEST_F(ProductionFaults, ARecordCutShortByTheFileSizeLimitIsTakenBack) {
  // A log of earlier chips, and room for less than one more record, or none
  // (the write raises SIGXFSZ).
  std::string earlier;
  for (int i = 0; i < 50; ++i) earlier += R"({"result":"ok","n":)" + std::to_string(i) + "}\n";
  struct Case {
    std::size_t room;
    const char* reason;
  };
  for (const Case& c :
       {Case{100,
             "the log: the record was cut short (a full disk or the file size limit) and "
             "taken back"},
        Case{0, "the log: File too large"}}) {
    SCOPED_TRACE(c.room);
    ScratchDir::write_file(path("log.jsonl"), earlier);
    ExitResult r;
    {
      FileSizeLimit limit(earlier.size() + c.room);
      r = run({"--log", "log.jsonl", "--loop", "blank"}, "\n\n\n");
    }
    EXPECT_EQ(r.status, 2) << r.stderr_text;
    EXPECT_NE(r.stderr_text.find(std::string("the log cannot be written: ") + c.reason +
                                 "; the run ends here"),
              std::string::npos)
        << r.stderr_text;
    EXPECT_EQ(r.stderr_text.find("Next chip"), std::string::npos) << r.stderr_text;
    EXPECT_EQ(read("log.jsonl"), earlier);
  }
}

TEST_F(ProductionFaults, AFifoIsRefusedAtOnce) {
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0644), 0);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--log", "fifo", "blank"},
        std::vector<std::string>{"--serial", "1", "--serial-file", "fifo", "program",
                                 "prog.obj"}}) {
    SCOPED_TRACE(args[0]);
    ExitResult r = run(args);
    ASSERT_TRUE(r.exited) << "waited on the FIFO";
    EXPECT_EQ(r.status, 2) << r.stderr_text;
    EXPECT_NE(r.stderr_text.find("fifo: a FIFO, not a regular file"), std::string::npos)
        << r.stderr_text;
  }
}

// One line is one Enter, however long: a blank chip checked twice, then the
// end of input.
TEST_F(ProductionFaults, OneLongLineOfInputIsOneEnter) {
  ExitResult r = run({"--loop", "blank"}, std::string(5000, 'x') + "\n");
  EXPECT_EQ(r.status, 0) << r.stderr_text;
  EXPECT_NE(r.stderr_text.find("2 chips: 2 passed, 0 failed\n"), std::string::npos)
      << r.stderr_text;
}

// The file changes on the disk between two chips of a loop: both records
// carry the hash of the bytes that were loaded and programmed.
TEST_F(ProductionFaults, TheHashIsOfTheBytesLoaded) {
  const std::string loaded = read("prog.obj");
  SessionOptions o;
  o.args = {"--log", "log.jsonl", "--loop", "verify", "prog.obj"};
  o.cwd = scratch_.dir();
  o.env = {{"PIC8PROG_LPT1", "sim"}, {"PIC8PROG_LPT2", "none"}};
  o.stderr_to_terminal = true;
  VtermSession s(o);
  ASSERT_TRUE(s.wait_for_text("Next chip: Enter, q to stop (0 passed, 1 failed)"));
  write_program("prog.obj", 0x026);
  s.send(vt_keys::Enter);
  ASSERT_TRUE(s.wait_for_text("Next chip: Enter, q to stop (0 passed, 2 failed)"));
  s.send("q");
  s.send(vt_keys::Enter);
  ExitResult r = s.wait_exit();
  EXPECT_EQ(r.status, 1);
  std::vector<json> log = records();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0]["file"]["sha256"], log[1]["file"]["sha256"]);
  // The hash of the first version, as sha256sum gives it.
  ScratchDir::write_file(path("first.obj"), loaded);
  std::string command = "sha256sum " + path("first.obj") + " > " + path("sum.txt");
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(log[0]["file"]["sha256"], read("sum.txt").substr(0, 64));
}

// A signal while the chip is programmed (held at its first pulse): the
// chip's record says stopped, with the signal's status, before the run ends
// by that signal.
TEST_F(ProductionFaults, AChipStoppedByASignalGetsItsRecord) {
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(sig));
    std::remove(path("log.jsonl").c_str());
    SessionOptions o;
    o.args = {"--log", "log.jsonl",     "--serial", "7",       "--algorithm",
              "maker", "--overprogram", "4",        "program", "prog.obj"};
    ExitResult r;
    ASSERT_NO_FATAL_FAILURE(signalled_at_first_access(o, sig, &r));
    EXPECT_EQ(r.status, 128 + sig) << r.stderr_text;
    std::vector<json> log = records();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["result"], "stopped");
    EXPECT_EQ(log[0]["status"], 128 + sig);
    EXPECT_EQ(log[0]["serial"], "0007");
    // Prepared before the first pulse, it names the rules of the run.
    EXPECT_EQ(log[0]["pulses"]["algorithm"], "maker");
    EXPECT_EQ(log[0]["pulses"]["overprogram"], 4);
  }
}

// A signal while the chip is programmed with --json: standard output ends
// with an error event and the summary, stopped with the signal's status,
// every line whole JSON; with --log the chip's record is written as well.
TEST_F(ProductionFaults, ASignalEndsJsonWithItsSummary) {
  write_program("prog.obj", 0x025);
  const std::vector<std::vector<std::string>> runs = {
      {"--json", "--algorithm", "maker", "program", "prog.obj"},
      {"--json", "--log", "log.jsonl", "program", "prog.obj"}};
  for (const auto& args : runs) {
    for (int sig : {SIGTERM, SIGINT}) {
      SCOPED_TRACE(args[1] + std::string(" ") + strsignal(sig));
      std::remove(path("log.jsonl").c_str());
      SessionOptions o;
      o.program = "/bin/sh";
      std::string line = "exec \"$PIC8PROG_BINARY\"";
      for (const std::string& a : args) line += " " + a;
      o.args = {"-c", line + " > out.jsonl"};
      o.env = {{"PIC8PROG_BINARY", built_pic8prog()}};
      ExitResult r;
      ASSERT_NO_FATAL_FAILURE(signalled_at_first_access(o, sig, &r));
      EXPECT_EQ(r.status, 128 + sig) << r.stderr_text;
      std::vector<json> lines = records("out.jsonl");
      ASSERT_GE(lines.size(), 2u) << read("out.jsonl");
      const json& error = lines[lines.size() - 2];
      const json& summary = lines.back();
      EXPECT_EQ(error["event"], "error");
      EXPECT_EQ(error["message"],
                "the run was ended by a signal (status " + std::to_string(128 + sig) + ")");
      EXPECT_EQ(summary["event"], "summary");
      EXPECT_EQ(summary["command"], "program");
      EXPECT_EQ(summary["result"], "stopped");
      EXPECT_EQ(summary["status"], 128 + sig);
      EXPECT_EQ(summary["algorithm"], args[1] == "--algorithm" ? "maker" : "classic");
      if (args[1] == "--log") {
        std::vector<json> log = records();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0]["result"], "stopped");
        EXPECT_EQ(log[0]["status"], 128 + sig);
      }
    }
  }
}

// The chip verifies, its use cannot be written, and the run ends saying
// which chip holds which number, a loop without asking for the next chip;
// the record calls the chip good with the reason, and the next run does not
// give the number again.
TEST_F(ProductionFaults, AGoodChipWhoseNumberCannotBeRecordedKeepsIt) {
  ExitResult r = program_with_the_lock_held("");
  EXPECT_EQ(r.status, 2) << r.stderr_text;
  EXPECT_NE(r.stderr_text.find("serial 0007 is in the chip on LPT1, which verified, but the "
                               "serial file was not updated: "),
            std::string::npos)
      << r.stderr_text;
  EXPECT_NE(r.stderr_text.find("(its line now says used); the run ends here"), std::string::npos)
      << r.stderr_text;
  EXPECT_EQ(r.stderr_text.find("Next chip"), std::string::npos) << r.stderr_text;
  std::vector<json> log = records();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["result"], "ok");
  EXPECT_EQ(log[0]["status"], 0);
  EXPECT_EQ(log[0]["serial"], "0007");
  EXPECT_NE(log[0]["reason"].get<std::string>().find("serial 0007 is in the chip"),
            std::string::npos);

  // The next chip (another run, a fresh chip) gets 0008.
  ExitResult next = run({"--serial", "7", "--serial-file", "serial.txt", "program", "prog.obj"});
  EXPECT_EQ(next.status, 0) << next.stderr_text;
  EXPECT_NE(next.stderr_text.find("serial 0008"), std::string::npos) << next.stderr_text;
}

// The chip fails (a word that does not program) and its giving back cannot
// be written: the run ends, and once it has, the number is free again for
// the next good chip.
TEST_F(ProductionFaults, AFailedChipsNumberIsFreeAgainAfterTheRun) {
  ExitResult r = program_with_the_lock_held(",stuck=0x001");
  EXPECT_EQ(r.status, 2) << r.stderr_text;
  EXPECT_NE(r.stderr_text.find("the serial file was not updated: "), std::string::npos)
      << r.stderr_text;
  EXPECT_NE(r.stderr_text.find("(serial 0007 was not used: it is free again once this run has "
                               "ended); the run ends here"),
            std::string::npos)
      << r.stderr_text;
  EXPECT_EQ(r.stderr_text.find("Next chip"), std::string::npos) << r.stderr_text;
  std::vector<json> log = records();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["result"], "failed");
  EXPECT_EQ(log[0]["serial"], "0007");

  ExitResult next = run({"--serial", "7", "--serial-file", "serial.txt", "program", "prog.obj"});
  EXPECT_EQ(next.status, 0) << next.stderr_text;
  EXPECT_NE(next.stderr_text.find("serial 0007"), std::string::npos) << next.stderr_text;
}

}  // namespace
