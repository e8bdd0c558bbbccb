// A production line on the command line: serial numbers kept in a file, a
// JSON line per chip, chip after chip from standard input, two sockets at
// once; the built binary on simulated chips kept in files, each with its
// rule log written out and expected empty.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/vterm_session.h"
#include "support/scratch_dir.h"

using nlohmann::json;

namespace {

class Production : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return scratch_.path(name); }

  // The simulated chip of LPT n: its file and rule log in the test's
  // directory, with extra options ("stuck=0x001").
  std::string chip(int lpt, const std::string& extra = "") const {
    std::string n = std::to_string(lpt);
    return "sim:chip=12c508,file=" + path("chip" + n + ".txt") + ",log=" + path("rules" + n) +
           (extra.empty() ? "" : "," + extra);
  }

  ExitResult run(std::vector<std::string> args, const std::string& lpt1,
                 const std::string& lpt2 = "none", const std::string& input = "",
                 std::string* stdout_text = nullptr) {
    SessionOptions o;
    o.args = std::move(args);
    o.cwd = scratch_.dir();
    o.env = {{"PIC8PROG_LPT1", lpt1}, {"PIC8PROG_LPT2", lpt2}};
    o.input = input;
    std::string out;
    ExitResult r = run_without_terminal(30000, o, stdout_text ? stdout_text : &out);
    for (const char* rules : {"rules1", "rules2"})
      EXPECT_EQ(read(rules), "") << rules << " after " << r.stderr_text;
    return r;
  }

  std::string read(const std::string& name) const { return ScratchDir::read_file(path(name)); }

  // Every record of the log, each line parsed on its own.
  std::vector<json> records(const std::string& name = "log.jsonl") const {
    std::vector<json> all;
    std::istringstream in(read(name));
    std::string line;
    while (std::getline(in, line)) all.push_back(json::parse(line));
    return all;
  }

  void write_program() {
    std::ofstream f(path("prog.obj"), std::ios::binary);
    for (int w : {0x025, 0xA01, 0x0C5, 0x006, 0x040})
      f << static_cast<char>(w & 0xFF) << static_cast<char>(w >> 8);
  }

  void SetUp() override { write_program(); }

  ScratchDir scratch_;
};

// Every line of text within 80 columns.
void expect_within_80_columns(const std::string& text) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) EXPECT_LE(line.size(), 80u) << line;
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(Production, AFailedChipGivesItsSerialToTheNextGoodChip) {
  const std::vector<std::string> args = {"--serial", "1A,2",      "--serial-file", "serial.txt",
                                         "--log",    "log.jsonl", "--lot",         "L7",
                                         "program",  "prog.obj"};
  // Word 0x001 of the first chip does not program.
  ExitResult r = run(args, chip(1, "stuck=0x001"));
  EXPECT_EQ(r.status, 1) << r.stderr_text;
  EXPECT_NE(r.stderr_text.find("serial 001A was not used: the next good chip gets it"),
            std::string::npos)
      << r.stderr_text;
  EXPECT_EQ(read("serial.txt"), "001A\n");

  std::remove(path("chip1.txt").c_str());
  r = run(args, chip(1));
  EXPECT_EQ(r.status, 0) << r.stderr_text;
  EXPECT_NE(r.stderr_text.find("ID 001A, serial 001A; checksum"), std::string::npos)
      << r.stderr_text;
  EXPECT_EQ(read("serial.txt"), "001C\n");

  std::vector<json> log = records();
  ASSERT_EQ(log.size(), 2u);
  const json& failed = log[0];
  EXPECT_EQ(failed["result"], "failed");
  EXPECT_EQ(failed["status"], 1);
  EXPECT_EQ(failed["serial"], "001A");
  EXPECT_EQ(failed["differences"][0]["at"], "0x001");
  // Listed once, with what the chip read back (a stuck cell reads erased),
  // and said why.
  EXPECT_EQ(failed["difference_count"], 1);
  EXPECT_EQ(failed["differences"].size(), 1u);
  EXPECT_EQ(failed["differences"][0]["chip"], "0xFFF");
  EXPECT_EQ(failed["reason"], "1 location did not program");
  const json& good = log[1];
  EXPECT_EQ(good["result"], "ok");
  EXPECT_EQ(good["status"], 0);
  EXPECT_EQ(good["serial"], "001A");
  EXPECT_EQ(good["user_id"], "001A");
  EXPECT_EQ(good["lot"], "L7");
  EXPECT_EQ(good["port"], "LPT1");
  EXPECT_EQ(good["device"], "PIC12C508");
  EXPECT_EQ(good["command"], "program");
  EXPECT_EQ(good["file"]["path"], "prog.obj");
  EXPECT_EQ(good["file"]["sha256"].get<std::string>().size(), 64u);
  EXPECT_EQ(good["checksum"]["chip"], good["checksum"]["file"]);
  EXPECT_EQ(good["config"]["word"], "0x00A");
  EXPECT_EQ(good["config"]["decoded"], "IntRC, WDT off, CP off, MCLR internal");
  EXPECT_EQ(good["calibration"]["kept"], true);
  EXPECT_GE(good["pulses"]["largest"].get<int>(), 1);
  int words = 0;
  for (const auto& [pulses, n] : good["pulses"]["words"].items()) words += n.get<int>();
  EXPECT_EQ(words, 5 + 4 + 1);  // the program words, the user IDs, the configuration word
  // ISO 8601 with the zone: 2024-05-17T14:03:09+02:00
  std::string time = good["time"];
  ASSERT_EQ(time.size(), 25u) << time;
  EXPECT_EQ(time[10], 'T');
  EXPECT_EQ(time[22], ':');
  EXPECT_FALSE(good["host"].get<std::string>().empty());
}

TEST_F(Production, TheLoopTakesChipAfterChipFromStandardInput) {
  // The same chip stays in the socket: the second cannot take its new serial
  // number (a 0 in the user ID made 1), the third is not asked for.
  ExitResult r = run({"--loop", "--serial", "1", "--serial-file", "serial.txt", "--log",
                      "log.jsonl", "program", "prog.obj"},
                     chip(1), "none", "\nq\n");
  EXPECT_EQ(r.status, 1) << r.stderr_text;
  EXPECT_EQ(count(r.stderr_text, "Next chip: Enter, q to stop"), 2u) << r.stderr_text;
  EXPECT_NE(r.stderr_text.find("Next chip: Enter, q to stop (1 passed, 0 failed)\n"),
            std::string::npos);
  EXPECT_NE(r.stderr_text.find("Next chip: Enter, q to stop (1 passed, 1 failed)\n"),
            std::string::npos);
  EXPECT_EQ(count(r.stderr_text, "\a"), 1u);  // the failed chip rings
  EXPECT_NE(r.stderr_text.find("2 chips: 1 passed, 1 failed\n"), std::string::npos);
  EXPECT_EQ(read("serial.txt"), "0002\n");
  std::vector<json> log = records();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0]["serial"], "0001");
  EXPECT_EQ(log[1]["serial"], "0002");
  EXPECT_EQ(log[1]["result"], "failed");

  // The end of input ends the loop as q does.
  std::remove(path("chip1.txt").c_str());
  r = run({"--loop", "program", "prog.obj"}, chip(1), "none", "");
  EXPECT_EQ(r.status, 0) << r.stderr_text;
  EXPECT_NE(r.stderr_text.find("1 chip: 1 passed, 0 failed\n"), std::string::npos) << r.stderr_text;
}

// The simulated socket takes a new chip at each Enter: a blank one in
// memory, or each chip in its own file when file= holds "%d". Three chips
// with their own serial numbers all pass.
TEST_F(Production, ThreeChipsOfALoopOnTheSimulatedBoxAllPass) {
  const std::vector<std::string> args = {"--loop",        "--serial",   "1",
                                         "--serial-file", "serial.txt", "--log",
                                         "log.jsonl",     "program",    "prog.obj"};
  for (const std::string& lpt1 :
       {"sim:chip=12c508,log=" + path("rules1"),
        "sim:chip=12c508,file=" + path("chip-%d.txt") + ",log=" + path("rules1")}) {
    SCOPED_TRACE(lpt1);
    std::remove(path("serial.txt").c_str());
    std::remove(path("log.jsonl").c_str());
    ExitResult r = run(args, lpt1, "none", "\n\nq\n");
    EXPECT_EQ(r.status, 0) << r.stderr_text;
    EXPECT_NE(r.stderr_text.find("3 chips: 3 passed, 0 failed\n"), std::string::npos)
        << r.stderr_text;
    expect_within_80_columns(r.stderr_text);
    std::vector<json> log = records();
    ASSERT_EQ(log.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(log[i]["result"], "ok") << log[i].dump();
      EXPECT_EQ(log[i]["serial"], "000" + std::to_string(i + 1));
    }
    EXPECT_EQ(read("serial.txt"), "0004\n");
  }
  // Each chip kept in its own file, holding its own number in the user ID.
  for (int i = 1; i <= 3; ++i) {
    std::string text = read("chip-" + std::to_string(i) + ".txt");
    EXPECT_FALSE(text.empty()) << i;
  }
  EXPECT_NE(read("chip-1.txt"), read("chip-2.txt"));
  EXPECT_FALSE(std::ifstream(path("chip-4.txt")).good());
}

// With --json each chip of a loop has its own record, built fresh: a chip
// that failed after a good one carries nothing of the good one's; the
// summary, last, counts the chips.
TEST_F(Production, EachChipOfALoopHasItsOwnJsonRecord) {
  std::string out;
  ExitResult r = run(
      {"--json", "--loop", "--serial", "1", "--serial-file", "serial.txt", "program", "prog.obj"},
      chip(1), "none", "\nq\n", &out);
  EXPECT_EQ(r.status, 1) << r.stderr_text;
  std::vector<json> chips;
  json last;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    last = json::parse(line);
    if (last["event"] == "chip") chips.push_back(last);
  }
  ASSERT_EQ(chips.size(), 2u) << out;
  EXPECT_EQ(chips[0]["result"], "ok");
  EXPECT_EQ(chips[0]["status"], 0);
  EXPECT_TRUE(chips[0].contains("pulse_counts"));
  EXPECT_TRUE(chips[0].contains("calibration"));
  EXPECT_EQ(chips[1]["status"], 1);
  EXPECT_NE(chips[1]["result"], "ok");
  EXPECT_FALSE(chips[1].contains("pulse_counts")) << chips[1].dump();
  EXPECT_FALSE(chips[1].contains("calibration")) << chips[1].dump();
  EXPECT_EQ(last["event"], "summary");
  EXPECT_EQ(last["status"], 1);
  EXPECT_EQ(last["chips"], 2);
  EXPECT_EQ(last["passed"], 1);
  EXPECT_EQ(last["failed"], 1);
  EXPECT_FALSE(last.contains("pulse_counts")) << last.dump();
}

// At a terminal one key answers "Next chip": Enter alone goes on, q alone
// stops, and the terminal is given back in its line mode.
TEST_F(Production, AtATerminalOneKeyAnswersTheNextChip) {
  SessionOptions o;
  o.args = {"--loop", "program", "prog.obj"};
  o.cwd = scratch_.dir();
  o.stderr_to_terminal = true;
  o.env = {{"PIC8PROG_LPT1", "sim:chip=12c508,log=" + path("rules1")}};
  VtermSession s(o);
  ASSERT_EQ(s.start_error(), "");
  ASSERT_TRUE(s.wait_for_text("(1 passed, 0 failed)")) << s.screen_dump();
  s.send("\r");
  ASSERT_TRUE(s.wait_for_text("(2 passed, 0 failed)")) << s.screen_dump();
  s.send("q");
  ExitResult r = s.wait_exit(20000);
  EXPECT_EQ(r.status, 0) << s.screen_dump();
  EXPECT_TRUE(s.wait_for_text("2 chips: 2 passed, 0 failed")) << s.screen_dump();
  EXPECT_TRUE(s.line_mode());
  EXPECT_EQ(read("rules1"), "");
}

TEST_F(Production, TwoSocketsAtOnceShareTheSerialNumbers) {
  const std::vector<std::string> args = {
      "-p",         "lpt1,lpt2", "--serial",  "100",     "--serial-file",
      "serial.txt", "--log",     "log.jsonl", "program", "prog.obj"};
  ExitResult r = run(args, chip(1), chip(2));
  EXPECT_EQ(r.status, 0) << r.stderr_text;
  expect_within_80_columns(r.stderr_text);  // "LPT1: " and a serial number included
  // Every line names its port.
  std::istringstream lines(r.stderr_text);
  std::string line;
  while (std::getline(lines, line))
    EXPECT_TRUE(line.rfind("LPT1: ", 0) == 0 || line.rfind("LPT2: ", 0) == 0) << line;
  EXPECT_NE(r.stderr_text.find("LPT1: programmed and verified"), std::string::npos);
  EXPECT_NE(r.stderr_text.find("LPT2: programmed and verified"), std::string::npos);
  EXPECT_EQ(read("serial.txt"), "0102\n");

  // A failed chip in LPT2: its number goes to the next good chip, so that
  // the good chips of both runs hold 0100-0103 without a gap or a repeat.
  std::remove(path("chip1.txt").c_str());
  std::remove(path("chip2.txt").c_str());
  r = run(args, chip(1), chip(2, "stuck=0x002"));
  EXPECT_EQ(r.status, 1) << r.stderr_text;  // the worst of the two
  std::remove(path("chip2.txt").c_str());
  r = run({"-p", "lpt2", "--serial", "100", "--serial-file", "serial.txt", "--log", "log.jsonl",
           "program", "prog.obj"},
          "none", chip(2));
  EXPECT_EQ(r.status, 0) << r.stderr_text;
  EXPECT_EQ(read("serial.txt"), "0104\n");

  std::multiset<std::string> good;
  std::set<std::string> ports;
  std::map<std::string, std::string> in_socket;  // the last good chip's serial by port
  for (const json& record : records()) {
    ports.insert(record["port"]);
    if (record["result"] != "ok") continue;
    good.insert(record["serial"]);
    in_socket[record["port"]] = record["serial"];
  }
  EXPECT_EQ(good, (std::multiset<std::string>{"0100", "0101", "0102", "0103"}));
  EXPECT_EQ(ports, (std::set<std::string>{"LPT1", "LPT2"}));
  EXPECT_EQ(records().size(), 5u);

  // Each chip holds what was programmed into it.
  for (int lpt = 1; lpt <= 2; ++lpt) {
    SCOPED_TRACE(lpt);
    std::string serial = in_socket["LPT" + std::to_string(lpt)];
    r = run({"-p", lpt == 1 ? "lpt1" : "lpt2", "--id", serial, "verify", "prog.obj"},
            lpt == 1 ? chip(1) : "none", lpt == 2 ? chip(2) : "none");
    EXPECT_EQ(r.status, 0) << r.stderr_text;
  }
}

TEST_F(Production, ASerialAsRetlwWords) {
  ExitResult r = run({"--serial", "BEEF", "--serial-at", "0x100", "program", "prog.obj"}, chip(1));
  EXPECT_EQ(r.status, 0) << r.stderr_text;
  ASSERT_EQ(run({"-q", "read", "back.obj"}, chip(1)).status, 0);
  std::string back = read("back.obj");
  ASSERT_GE(back.size(), 0x204u);
  EXPECT_EQ(back.substr(0x200, 4), std::string("\xEF\x08\xBE\x08", 4));  // RETLW 0xEF, RETLW 0xBE
}

// Every record of a chip that did not end well says why, in a few words: a
// script's select(.result != "ok") never meets a null reason.
TEST_F(Production, EveryRecordThatDidNotEndWellSaysWhy) {
  auto write_words = [this](const std::string& name, const std::vector<int>& words) {
    std::ofstream f(path(name), std::ios::binary);
    for (int w : words) f << static_cast<char>(w & 0xFF) << static_cast<char>(w >> 8);
  };
  write_words("more.obj", {0x025, 0xA01, 0x0C5, 0x006, 0x040, 0x003});
  write_words("other.obj", {0x0FF});
  const struct {
    std::vector<std::string> args;
    const char* result;
    const char* reason;  // the reason begins so; nullptr: an ok record
  } steps[] = {
      {{"verify", "prog.obj"}, "failed", "verify failed: "},
      {{"program", "prog.obj"}, "ok", nullptr},
      {{"blank"}, "failed", "the chip is not blank"},
      {{"program", "more.obj"}, "failed", "refused: the chip is not blank"},
      {{"program", "other.obj"}, "failed", "refused: the chip can't take this file"},
      {{"--add", "--cp", "on", "program", "more.obj"}, "ok", nullptr},
      {{"--add", "program", "more.obj"}, "failed", "refused: the chip is code protected"},
  };
  for (const auto& s : steps) {
    std::vector<std::string> args = {"--log", "log.jsonl"};
    args.insert(args.end(), s.args.begin(), s.args.end());
    run(args, chip(1));
  }
  std::vector<json> log = records();
  ASSERT_EQ(log.size(), std::size(steps));
  for (std::size_t i = 0; i < log.size(); ++i) {
    SCOPED_TRACE(log[i].dump());
    EXPECT_EQ(log[i]["result"], steps[i].result);
    if (steps[i].reason == nullptr) continue;
    ASSERT_TRUE(log[i]["reason"].is_string());
    EXPECT_EQ(log[i]["reason"].get<std::string>().rfind(steps[i].reason, 0), 0u);
    EXPECT_NE(log[i]["status"], 0);
  }
}

TEST_F(Production, RefusedBeforeTheChipIsTouched) {
  std::ofstream(path("full.txt")) << "FFFF\ntaken FFFF 1 elsewhere\n";
  std::ofstream(path("bad.txt")) << "12G4\n";
  // Serial files that cannot serve: a link to nothing, a read-only file, a
  // directory.
  ASSERT_EQ(symlink(path("nothing.txt").c_str(), path("dangling.txt").c_str()), 0);
  std::ofstream(path("readonly.txt")) << "0100\n";
  ASSERT_EQ(chmod(path("readonly.txt").c_str(), 0444), 0);
  ASSERT_EQ(mkdir(path("dir.txt").c_str(), 0755), 0);
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--serial", "1", "--serial-at", "0x003", "program", "prog.obj"},
       "--serial-at: the file uses word 0x003"},
      {{"--serial", "1", "--serial-at", "0x1FE", "program", "prog.obj"},
       "before the calibration word at 0x1FF"},
      {{"--serial", "1", "--serial-file", "full.txt", "program", "prog.obj"},
       "serial numbers run out"},
      {{"--serial", "1", "--serial-file", "bad.txt", "program", "prog.obj"},
       "bad.txt: line 1 is not the next serial number in hex"},
      {{"--serial", "1", "--serial-file", "dangling.txt", "program", "prog.obj"},
       "dangling.txt: a link to a file that does not exist"},
      {{"--serial", "1", "--serial-file", "readonly.txt", "program", "prog.obj"},
       "readonly.txt: read-only"},
      {{"--serial", "1", "--serial-file", "dir.txt", "program", "prog.obj"},
       "dir.txt: a directory"},
      {{"--log", "nodir/log.jsonl", "program", "prog.obj"}, "the log cannot be opened"},
      {{"--serial", "1", "--id", "1234", "program", "prog.obj"}, "--id and --serial"},
      {{"--serial", "1", "blank"}, "--serial is for program"},
      {{"-p", "lpt1,lpt2", "--serial", "1", "program", "prog.obj"}, "--serial-file PATH"},
      {{"--serial", "1,0", "program", "prog.obj"}, "STEP not 0"},
      {{"--lot", "x", "blank"}, "--lot goes with --log"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    ExitResult r = run(c.args, chip(1));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.stderr_text.find(c.message), std::string::npos) << r.stderr_text;
  }
  EXPECT_EQ(run({"-q", "blank"}, chip(1)).status, 0);
  EXPECT_EQ(read("full.txt"), "FFFF\ntaken FFFF 1 elsewhere\n");
}

TEST_F(Production, ALogThatCannotBeWrittenEndsTheRun) {
  ExitResult r =
      run({"--loop", "--log", "/dev/full", "program", "prog.obj"}, chip(1), "none", "\n\n");
  EXPECT_EQ(r.status, 2) << r.stderr_text;
  EXPECT_NE(r.stderr_text.find("the log cannot be written"), std::string::npos) << r.stderr_text;
  EXPECT_EQ(r.stderr_text.find("Next chip"), std::string::npos) << r.stderr_text;
}

}  // namespace
