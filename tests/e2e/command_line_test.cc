// The command line as a script or a production line uses it: the built
// binary without a terminal, a simulated chip kept in a file between runs,
// the exit status and standard error checked.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/vterm_session.h"
#include "support/built_program.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

class CommandLine : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return scratch_.path(name); }

  // Runs pic8prog with args on a simulated chip kept in chip.txt (chip
  // options after "sim:"), in the test's directory.
  ExitResult run(std::vector<std::string> args, const std::string& chip = "chip=12c508",
                 std::string* out = nullptr) {
    SessionOptions o;
    o.args = std::move(args);
    o.cwd = scratch_.dir();
    o.env = {{"PIC8PROG_LPT1", "sim:" + chip + ",file=" + path("chip.txt")}};
    if (!lpt1_.empty()) o.env = {{"PIC8PROG_LPT1", lpt1_}};
    if (!trace_.empty()) o.env.emplace_back("PIC8PROG_TRACE", trace_);
    std::string discard;
    return run_without_terminal(20000, o, out ? out : &discard);
  }

  // An OBJ file of these words from word 0.
  void write_obj(const std::string& name, const std::vector<std::uint16_t>& words) {
    std::ofstream f(path(name), std::ios::binary);
    for (std::uint16_t w : words) f << static_cast<char>(w & 0xFF) << static_cast<char>(w >> 8);
  }
  std::string read_text(const std::string& name) { return ScratchDir::read_file(path(name)); }

  ScratchDir scratch_;
  std::string lpt1_;
  std::string trace_;
};

std::vector<std::uint16_t> some_words(int n) {
  std::vector<std::uint16_t> words;
  for (int a = 0; a < n; ++a) words.push_back(static_cast<std::uint16_t>((a * 37 + 5) & 0xFFE));
  return words;
}

// Each line of --json's standard output parsed back.
std::vector<nlohmann::json> json_lines(const std::string& out) {
  std::vector<nlohmann::json> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(nlohmann::json::parse(out.substr(start, end - start)));
  EXPECT_EQ(start, out.size()) << "a line without its newline: " << out;
  return lines;
}

TEST_F(CommandLine, HelpAndVersionGoToStandardOutput) {
  std::string out;
  ExitResult r = run({"--help"}, "", &out);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(out.find("Usage: pic8prog [OPTIONS] COMMAND [FILE]"), std::string::npos) << out;
  EXPECT_NE(out.find("Exit status: 0 success; 1 the chip failed"), std::string::npos);
  r = run({"-V"}, "", &out);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(out, "pic8prog 1.4.0\n");
}

TEST_F(CommandLine, BadCommandLinesEndWithStatus2AndAHint) {
  const std::vector<std::vector<std::string>> cases = {{"--frobnicate", "blank"},
                                                       {"-x", "blank"},
                                                       {"erase"},
                                                       {"program"},
                                                       {"-d", "16f84", "blank"},
                                                       {"--config", "0x1000", "blank"},
                                                       {"--id", "12", "blank"},
                                                       {"blank", "extra"},
                                                       {"-d"},
                                                       {}};
  for (const auto& args : cases) {
    std::string joined;
    for (const auto& a : args) joined += a + " ";
    SCOPED_TRACE(joined);
    std::vector<std::string> argv = args;
    if (argv.empty()) argv = {"-q"};  // options, but no command
    ExitResult r = run(argv);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.stderr_text.find("Try 'pic8prog --help'"), std::string::npos) << r.stderr_text;
  }
}

TEST_F(CommandLine, BlankProgramVerifyAndReadBackOnOneChip) {
  ExitResult r = run({"blank"});
  EXPECT_EQ(r.status, 0) << r.stderr_text;
  EXPECT_NE(r.stderr_text.find("PIC12C508 on the simulated box on LPT1 is blank"),
            std::string::npos)
      << r.stderr_text;

  std::vector<std::uint16_t> words = some_words(16);
  write_obj("prog.obj", words);
  r = run({"--id", "5A3C", "--osc", "xt", "program", "prog.obj"});
  EXPECT_EQ(r.status, 0) << r.stderr_text;
  // One count of words in the run, the summary within 80 columns with the
  // configuration word decoded.
  EXPECT_NE(r.stderr_text.find(
                "programmed and verified 16 words, PIC12C508 on the simulated box on LPT1, "),
            std::string::npos)
      << r.stderr_text;
  EXPECT_NE(r.stderr_text.find("\n  config 0x009: XT, WDT off, CP off, MCLR internal; ID 5A3C; "
                               "checksum 0x"),
            std::string::npos)
      << r.stderr_text;
  EXPECT_EQ(r.stderr_text.find("512"), std::string::npos) << r.stderr_text;
  for (std::size_t start = 0, end; (end = r.stderr_text.find('\n', start)) != std::string::npos;
       start = end + 1)
    EXPECT_LE(end - start, 80u) << r.stderr_text.substr(start, end - start);
  // A log gets plain lines, never a bar redrawn with escapes or returns.
  EXPECT_EQ(r.stderr_text.find('\x1b'), std::string::npos);
  EXPECT_EQ(r.stderr_text.find('\r'), std::string::npos);
  EXPECT_NE(r.stderr_text.find("programming 16 words\n"), std::string::npos) << r.stderr_text;

  r = run({"blank"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.stderr_text.find("the chip is not blank: word 0x000 reads"), std::string::npos)
      << r.stderr_text;

  r = run({"--id", "5A3C", "--osc", "xt", "-q", "verify", "prog.obj"});
  EXPECT_EQ(r.status, 0) << r.stderr_text;
  EXPECT_EQ(r.stderr_text, "");

  r = run({"-q", "read", "back.obj"});
  EXPECT_EQ(r.status, 0) << r.stderr_text;
  std::string back = read_text("back.obj");
  ASSERT_EQ(back.size(), 1024u);  // every word up to the calibration word
  std::string image = read_text("prog.obj");
  EXPECT_EQ(back.substr(0, image.size()), image);
  EXPECT_EQ(back.substr(1022), std::string("\x80\x0C", 2));  // the chip's own calibration

  r = run({"read", "back.obj"});
  EXPECT_EQ(r.status, 2) << r.stderr_text;  // exists, and no --force
  EXPECT_NE(r.stderr_text.find("pic8prog: back.obj: File exists, not written over (--force "
                               "writes over it)\n"),
            std::string::npos)
      << r.stderr_text;
  EXPECT_EQ(run({"-q", "--force", "read", "back.obj"}).status, 0);
  // --force is named only where it helps.
  r = run({"-q", "read", "nodir/back.obj"});
  EXPECT_EQ(r.status, 2) << r.stderr_text;
  EXPECT_EQ(r.stderr_text, "pic8prog: nodir/back.obj: No such directory\n");

  // A HEX file holds the user code: what is read back verifies without --id.
  ASSERT_EQ(run({"-q", "read", "back.hex"}).status, 0);
  r = run({"-q", "verify", "back.hex"});
  EXPECT_EQ(r.status, 0) << r.stderr_text;
  // An OBJ file has none.
  r = run({"verify", "back.obj"});
  EXPECT_EQ(r.status, 1) << r.stderr_text;
  EXPECT_NE(r.stderr_text.find("  ID 0    chip 0x005, file 0x00F\n"), std::string::npos)
      << r.stderr_text;
}

TEST_F(CommandLine, VerifyAgainstAnotherFileNamesEachDifference) {
  std::vector<std::uint16_t> words = some_words(30);
  write_obj("prog.obj", words);
  ASSERT_EQ(run({"-q", "program", "prog.obj"}).status, 0);
  words[3] = 0x000;
  for (int a = 5; a < 30; ++a) words[a] = 0x001;
  write_obj("other.obj", words);
  ExitResult r = run({"verify", "other.obj"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.stderr_text.find("verify failed: 26 differences"), std::string::npos)
      << r.stderr_text;
  char first[64];
  std::snprintf(first, sizeof first, "  0x003   chip 0x%03X, file 0x000\n", some_words(4)[3]);
  EXPECT_NE(r.stderr_text.find(first), std::string::npos) << r.stderr_text;
  EXPECT_NE(r.stderr_text.find("  and 6 more\n"), std::string::npos) << r.stderr_text;
}

TEST_F(CommandLine, A12C509ImageReachesItsSecondPage) {
  std::vector<std::uint16_t> words(1024, 0x0FFF);
  words[0x000] = 0x025;
  words[0x3FE] = 0xA01;
  write_obj("big.obj", words);
  ExitResult r = run({"-d", "12c509", "program", "big.obj"}, "chip=12c509");
  EXPECT_EQ(r.status, 0) << r.stderr_text;
  EXPECT_NE(r.stderr_text.find("programmed and verified 2 words"), std::string::npos)
      << r.stderr_text;
  ASSERT_EQ(run({"-d", "12c509", "-q", "read", "back.obj"}, "chip=12c509").status, 0);
  std::string back = read_text("back.obj");
  ASSERT_EQ(back.size(), 2048u);
  EXPECT_EQ(back.substr(2 * 0x3FE, 2), std::string("\x01\x0A", 2));
}

TEST_F(CommandLine, MissingOrBadFilesEndWithStatus2AndTheScreensMessage) {
  std::ofstream(path("bad.hex")) << ":0400000025000A0FFF\r\n";
  std::ofstream(path("odd.obj")) << "abc";
  fs::create_directory(path("dir.hex"));
  ASSERT_EQ(mkfifo(path("pipe.hex").c_str(), 0644), 0);
  const struct {
    const char* file;
    const char* message;
  } cases[] = {{"none.hex", "none.hex: Can't open file: no such file\n"},
               {"dir.hex", "dir.hex: Can't open file: a directory\n"},
               {"pipe.hex", "pipe.hex: Can't open file: not a regular file\n"},
               {"bad.hex", "bad.hex: HEX file checksum error"},
               {"odd.obj", "odd.obj: Invalid .OBJ file"},
               {"prog.txt", "prog.txt: File must be .HEX or .OBJ"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ExitResult r = run({"program", c.file});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.stderr_text.find(c.message), std::string::npos) << r.stderr_text;
  }
  // Nothing was burnt.
  EXPECT_EQ(run({"-q", "blank"}).status, 0);
}

// A trace that cannot be written stops; the operation goes on and succeeds,
// and the stop is said once at the end.
TEST_F(CommandLine, ATraceThatCannotBeWrittenStopsButTheOperationGoesOn) {
  trace_ = "/dev/full";
  write_obj("prog.obj", some_words(4));
  ExitResult r = run({"-q", "program", "prog.obj"});
  EXPECT_EQ(r.status, 0) << r.stderr_text;
  EXPECT_EQ(r.stderr_text, "pic8prog: Trace stopped: /dev/full: No space left on device\n");
}

TEST_F(CommandLine, NoBoxEndsWithStatus3) {
  lpt1_ = "none";
  write_obj("prog.obj", some_words(4));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"blank"}, {"program", "prog.obj"}, {"ports"}}) {
    SCOPED_TRACE(args[0]);
    std::string out;
    ExitResult r = run(args, "", &out);
    EXPECT_EQ(r.status, 3) << r.stderr_text;
    if (args[0] == "ports") {
      EXPECT_EQ(out,
                "LPT1: nothing attached: no programmer box answers\n"
                "LPT2: nothing attached: no programmer box answers\n");
    } else {
      // The headline says what is wrong, and what names the port.
      EXPECT_NE(r.stderr_text.find("nothing is attached to LPT1: PIC8PROG_LPT1 names the box's "
                                   "port"),
                std::string::npos)
          << r.stderr_text;
    }
  }
  lpt1_ = "";
  ExitResult lpt2 = run({"-p", "lpt2", "blank"});
  EXPECT_EQ(lpt2.status, 3) << lpt2.stderr_text;
  EXPECT_NE(lpt2.stderr_text.find("nothing is attached to LPT2: PIC8PROG_LPT2 names"),
            std::string::npos)
      << lpt2.stderr_text;
  // A box whose sense line stays low with VDD on has no supply; one that
  // reads high with VDD off is no box at all. Said alike in a log record.
  const struct {
    const char* sense;
    const char* says;
  } senses[] = {{"low", "the box on LPT1 has no supply: its sense line stays low with VDD on\n"},
                {"high", "no programmer box answers on LPT1 (LPT1: simulated"}};
  for (const auto& c : senses) {
    SCOPED_TRACE(c.sense);
    fs::remove(path("log.json"));
    ExitResult r = run({"--log", "log.json", "blank"}, std::string("sense=") + c.sense);
    EXPECT_EQ(r.status, 3) << r.stderr_text;
    EXPECT_NE(r.stderr_text.find(c.says), std::string::npos) << r.stderr_text;
    const nlohmann::json record = nlohmann::json::parse(read_text("log.json"));
    EXPECT_EQ(record["reason"], c.sense == std::string("low") ? "the programmer box has no supply"
                                                              : "no programmer box answers");
  }
  std::string out;
  EXPECT_EQ(run({"ports"}, "chip=12c508", &out).status, 0);
  EXPECT_NE(out.find("LPT1: simulated programmer box (12C508): a programmer box answers\n"),
            std::string::npos)
      << out;
}

// A chip's log record says why no box was reached as the headline does:
// nothing attached, a port that could not be taken, no box answering.
TEST_F(CommandLine, ARecordOfNoBoxSaysWhatWasWrongWithThePort) {
  const struct {
    std::string lpt1;
    const char* headline;
    const char* reason;
  } cases[] = {
      {"none", "pic8prog: nothing is attached to LPT1: PIC8PROG_LPT1 names",
       "nothing is attached to LPT1"},
      {path("parport9"), "pic8prog: LPT1 cannot be used: ", "LPT1 cannot be used: "},
      {"sim:chip=12c508,sense=high", "pic8prog: no programmer box answers on LPT1",
       "no programmer box answers"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lpt1);
    lpt1_ = c.lpt1;
    fs::remove(path("log.json"));
    ExitResult r = run({"--log", "log.json", "blank"});
    EXPECT_EQ(r.status, 3) << r.stderr_text;
    EXPECT_EQ(r.stderr_text.find(c.headline), 0u) << r.stderr_text;
    const nlohmann::json record = nlohmann::json::parse(read_text("log.json"));
    EXPECT_EQ(record["result"], "no box");
    EXPECT_EQ(record["reason"].get<std::string>().find(c.reason), 0u) << record.dump();
  }
}

// With PIC8PROG_LPT1 not set and no /dev/parport0 (ppdev not loaded), the
// device commands never take the simulated box for the chip: status 3, what
// to do said, nothing written, nothing logged as a chip.
TEST_F(CommandLine, ASimulatedBoxThatNobodyNamedIsNeverUsed) {
  if (access("/dev/parport0", F_OK) == 0) GTEST_SKIP() << "this machine has /dev/parport0";
  lpt1_ = "";
  write_obj("prog.obj", some_words(4));
  const std::string said =
      "pic8prog: LPT1: no /dev/parport0: load ppdev (sudo modprobe ppdev; add ppdev to "
      "/etc/modules to keep it), or set PIC8PROG_LPT1=sim to use the simulated box\n";
  const std::vector<std::vector<std::string>> cases = {
      {"blank"},
      {"program", "prog.obj"},
      {"verify", "prog.obj"},
      {"read", "backup.hex"},
      {"--log", "chips.jsonl", "program", "prog.obj"},
      {"--json", "read", "backup.hex"}};
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(args[0] + " " + args[1 % args.size()]);
    SessionOptions o;
    o.args = args;
    o.cwd = scratch_.dir();
    o.env = {{"PIC8PROG_LPT1", ""}};
    std::string out;
    ExitResult r = run_without_terminal(20000, o, &out);
    EXPECT_EQ(r.status, 3) << r.stderr_text;
    EXPECT_EQ(r.stderr_text, said);
    EXPECT_FALSE(fs::exists(path("backup.hex")));
    EXPECT_FALSE(fs::exists(path("chips.jsonl")));
    if (args[0] == "--json") {
      std::vector<nlohmann::json> lines = json_lines(out);
      ASSERT_EQ(lines.size(), 2u) << out;
      EXPECT_EQ(lines[0]["event"], "error");
      EXPECT_EQ(lines[1]["result"], "no box");
      EXPECT_FALSE(lines[1].contains("box"));
    }
  }
  // ports says the same of LPT1, and off has nothing it could switch off.
  SessionOptions o;
  o.cwd = scratch_.dir();
  o.env = {{"PIC8PROG_LPT1", ""}};
  std::string out;
  o.args = {"ports"};
  EXPECT_EQ(run_without_terminal(20000, o, &out).status, 3);
  EXPECT_EQ(out.rfind("LPT1: no /dev/parport0: load ppdev", 0), 0u) << out;
  o.args = {"off", "-p", "lpt1"};
  ExitResult r = run_without_terminal(20000, o, &out);
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.stderr_text.find("LPT1: no /dev/parport0"), std::string::npos) << r.stderr_text;
}

// A simulated box that was named is said in every summary and record.
TEST_F(CommandLine, ANamedSimulatedBoxIsSaidEverywhere) {
  write_obj("prog.obj", some_words(4));
  ExitResult r = run({"--log", "chips.jsonl", "program", "prog.obj"});
  EXPECT_EQ(r.status, 0) << r.stderr_text;
  EXPECT_NE(r.stderr_text.find("programmed and verified 4 words, PIC12C508 on the simulated box "
                               "on LPT1, "),
            std::string::npos)
      << r.stderr_text;
  nlohmann::json record = nlohmann::json::parse(read_text("chips.jsonl"));
  EXPECT_EQ(record["box"], "simulated");
  r = run({"read", "back.hex"});
  EXPECT_NE(r.stderr_text.find("read 512 words into back.hex, PIC12C508 on the simulated box on "
                               "LPT1, "),
            std::string::npos)
      << r.stderr_text;
  // A long first line is broken before the place, within 80 columns.
  fs::remove(path("chip.txt"));
  r = run({"-d", "12c509", "read", "a-long-name-for-the-backup-of-this-chip.hex"}, "chip=12c509");
  EXPECT_EQ(r.status, 0) << r.stderr_text;
  EXPECT_NE(r.stderr_text.find("a-long-name-for-the-backup-of-this-chip.hex,\n  PIC12C509 on the "
                               "simulated box on LPT1, "),
            std::string::npos)
      << r.stderr_text;
}

// The same file programmed twice: the second run says the chip already
// holds it, verifies it and burns nothing; status 0, "unchanged" in --json
// and the log.
TEST_F(CommandLine, TheSameFileTwiceIsVerifiedAndNotBurned) {
  write_obj("prog.obj", some_words(8));
  ASSERT_EQ(run({"-q", "program", "prog.obj"}).status, 0);
  std::string chip = read_text("chip.txt");
  ExitResult r = run({"program", "prog.obj"});
  EXPECT_EQ(r.status, 0) << r.stderr_text;
  EXPECT_NE(r.stderr_text.find("the chip already holds prog.obj: verified 512 words, nothing "
                               "burned"),
            std::string::npos)
      << r.stderr_text;
  EXPECT_EQ(r.stderr_text.find("not blank"), std::string::npos) << r.stderr_text;
  EXPECT_EQ(r.stderr_text.find("programming"), std::string::npos) << r.stderr_text;
  std::string out;
  r = run({"--json", "--log", "chips.jsonl", "program", "prog.obj"}, "chip=12c508", &out);
  EXPECT_EQ(r.status, 0) << r.stderr_text;
  std::vector<nlohmann::json> lines = json_lines(out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back()["result"], "unchanged");
  EXPECT_EQ(lines.back()["largest_pulses"], 0);
  EXPECT_EQ(nlohmann::json::parse(read_text("chips.jsonl"))["result"], "unchanged");
  EXPECT_EQ(read_text("chip.txt"), chip);
}

// Program judges the chip before its first pulse: a chip prepared by
// programming it first is refused, asked about through --add, or taken.
TEST_F(CommandLine, ProgramJudgesTheChipBeforeItsFirstPulse) {
  write_obj("first.obj", {0x0F0, 0x111});
  ASSERT_EQ(run({"-q", "program", "first.obj"}).status, 0);
  std::string burnt = read_text("chip.txt");

  // Word 0 wants ones where the chip has zeros: nothing is burnt.
  write_obj("clash.obj", {0x00F, 0x111});
  ExitResult r = run({"program", "clash.obj"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.stderr_text.find("the chip can't take this file: 1 location needs a 0 made 1"),
            std::string::npos)
      << r.stderr_text;
  EXPECT_NE(r.stderr_text.find("  0x000   chip 0x0F0, file 0x00F\n"), std::string::npos);
  EXPECT_EQ(read_text("chip.txt"), burnt);

  // Only adds: refused without --add, programmed with it.
  write_obj("more.obj", {0x0F0, 0x111, 0x222});
  r = run({"program", "more.obj"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.stderr_text.find("the chip is not blank: 1 location to add; not programmed (--add"),
            std::string::npos)
      << r.stderr_text;
  EXPECT_EQ(read_text("chip.txt"), burnt);
  EXPECT_EQ(run({"-q", "--add", "program", "more.obj"}).status, 0);

  // Protected: refused whatever the options.
  ASSERT_EQ(run({"-q", "--add", "--cp", "on", "program", "more.obj"}).status, 0);
  r = run({"--add", "program", "more.obj"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.stderr_text.find("Chip is code protected: it can't be programmed again"),
            std::string::npos)
      << r.stderr_text;
}

TEST_F(CommandLine, OutcomesThatCannotLie) {
  // An image for the larger chip with the smaller selected: refused before
  // the port is touched.
  std::vector<std::uint16_t> big(0x300, 0x0FFF);
  big[0] = 0x025;
  big[0x2FF] = 0xA01;
  write_obj("big.obj", big);
  ExitResult r = run({"program", "big.obj"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.stderr_text.find("the file holds words up to 0x2FF: use -d 12c509"),
            std::string::npos)
      << r.stderr_text;
  EXPECT_EQ(run({"-q", "blank"}).status, 0);

  // A file without one program word would only burn the IDs and config.
  write_obj("empty.obj", {0x0FFF, 0x0FFF});
  r = run({"program", "empty.obj"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.stderr_text.find("empty.obj: no program words"), std::string::npos) << r.stderr_text;

  // A word that never programs fails, even behind code protection, which
  // hides it from Verify.
  std::vector<std::uint16_t> words(0x101, 0x0FFF);
  words[0x100] = 0x123;
  write_obj("far.obj", words);
  r = run({"--cp", "on", "program", "far.obj"}, "chip=12c508,stuck=100");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.stderr_text.find("did not program"), std::string::npos) << r.stderr_text;
  EXPECT_NE(r.stderr_text.find("  0x100   file 0x123\n"), std::string::npos) << r.stderr_text;

  // Blank check names the first used location.
  fs::remove(path("chip.txt"));
  write_obj("one.obj", {0x025});
  ASSERT_EQ(run({"-q", "--id", "1234", "program", "one.obj"}).status, 0);
  r = run({"blank"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.stderr_text.find("not blank: word 0x000"), std::string::npos) << r.stderr_text;

  // An erased chip reads into an erased image, not "Nothing to save".
  fs::remove(path("chip.txt"));
  r = run({"-q", "read", "erased.obj"}, "chip=12c508,cal=FFF");
  EXPECT_EQ(r.status, 0) << r.stderr_text;
  EXPECT_EQ(read_text("erased.obj").size(), 1024u);
}

TEST_F(CommandLine, InfoSumsUpAFileWithoutABox) {
  lpt1_ = "none";
  write_obj("prog.obj", {0x025, 0x0FFF, 0x123});
  std::string out;
  ExitResult r = run({"info", "prog.obj"}, "", &out);
  EXPECT_EQ(r.status, 0) << r.stderr_text;
  EXPECT_NE(out.find("prog.obj: OBJ word image, 2 program words used: 0x000, 0x002\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("config 0x00A: IntRC, WDT off, CP off, MCLR internal"), std::string::npos);
  // 509 erased words 0x1FEA03... worked out: 0x025 + 0x123 + 509 x 0xFFF + 0x0A.
  char sum[32];
  std::snprintf(sum, sizeof sum, "checksum 0x%04X", (0x025 + 0x123 + 509 * 0xFFF + 0x0A) & 0xFFFF);
  EXPECT_NE(out.find(sum), std::string::npos) << out;
}

TEST_F(CommandLine, JsonGivesEventsAndASummaryAScriptCanParse) {
  std::vector<std::uint16_t> words = some_words(15);
  words.resize(512, 0x0FFF);
  words[511] = 0xC44;  // a calibration word the chip keeps its own over
  write_obj("prog.obj", words);
  std::string out;
  ExitResult r = run({"program", "prog.obj", "--json", "--progress=none", "--config",
                      "_IntRC_OSC & _WDT_OFF & _CP_OFF & _MCLRE_OFF", "--id", "00A5"},
                     "chip=12c508", &out);
  EXPECT_EQ(r.status, 0) << r.stderr_text;
  std::vector<nlohmann::json> lines = json_lines(out);
  ASSERT_GE(lines.size(), 2u) << out;
  std::vector<std::string> phases;
  for (const auto& line : lines)
    if (line["event"] == "phase") phases.push_back(line["phase"]);
  EXPECT_EQ(phases, (std::vector<std::string>{"checking", "programming", "verifying"}));
  const nlohmann::json& s = lines.back();
  EXPECT_EQ(s["event"], "summary");
  EXPECT_EQ(s["command"], "program");
  EXPECT_EQ(s["result"], "ok");
  EXPECT_EQ(s["status"], 0);
  EXPECT_EQ(s["words"], 15);
  EXPECT_EQ(s["config"], "0x00A");
  EXPECT_EQ(s["config_decoded"], "IntRC, WDT off, CP off, MCLR internal");
  EXPECT_EQ(s["id"], "00A5");
  EXPECT_EQ(s["calibration"], "kept");
  EXPECT_EQ(s["port"], "LPT1");
  EXPECT_EQ(s["box"], "simulated");
  EXPECT_GE(s["largest_pulses"].get<int>(), 1);
  // --progress=none leaves standard error to the summary: the calibration
  // note is news, said in it.
  EXPECT_EQ(r.stderr_text.find("programming"), std::string::npos) << r.stderr_text;
  EXPECT_NE(r.stderr_text.find("  kept the chip's own calibration word at 0x1FF, not the file's "
                               "0xC44\n"),
            std::string::npos)
      << r.stderr_text;
  // ... and -q still says it.
  fs::remove(path("chip.txt"));
  r = run({"-q", "program", "prog.obj"});
  EXPECT_EQ(r.stderr_text,
            "pic8prog: kept the chip's own calibration word at 0x1FF, not the file's 0xC44\n");

  // A failure is a summary too, with the differences and the status.
  words[3] = 0x000;
  write_obj("other.obj", words);
  r = run({"--json", "verify", "other.obj"}, "chip=12c508", &out);
  EXPECT_EQ(r.status, 1);
  lines = json_lines(out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back()["result"], "failed");
  EXPECT_EQ(lines.back()["status"], 1);
  ASSERT_EQ(lines.back()["differences"].size(), 1u);
  EXPECT_EQ(lines.back()["differences"][0]["location"], "0x003");
  EXPECT_EQ(lines.back()["differences"][0]["file"], "0x000");

  // A file that does not load: status 2 before the chip is touched.
  r = run({"--json", "program", "none.hex"}, "chip=12c508", &out);
  EXPECT_EQ(r.status, 2);
  lines = json_lines(out);
  ASSERT_EQ(lines.size(), 2u) << out;
  EXPECT_EQ(lines[0]["event"], "error");
  EXPECT_EQ(lines[1]["result"], "bad input");

  r = run({"info", "--json", "prog.obj"}, "chip=12c508", &out);
  EXPECT_EQ(r.status, 0);
  lines = json_lines(out);
  ASSERT_EQ(lines.size(), 1u) << out;
  EXPECT_EQ(lines[0]["used_words"], 16);
  EXPECT_EQ(lines[0]["config_decoded"], "IntRC, WDT off, CP off, MCLR internal");
  EXPECT_EQ(lines[0]["warnings"].size(), 1u);  // the calibration word
}

// read looks at its destination before the chip: a file in other letter
// case, a link to nothing, a trace on the same file.
TEST_F(CommandLine, ReadRefusesItsDestinationBeforeReadingTheChip) {
  std::ofstream(path("OUT.HEX")) << "old";
  fs::create_symlink("missing.hex", path("dangling.hex"));
  const struct {
    std::vector<std::string> args;
    std::string trace;
    const char* message;
  } cases[] = {
      {{"read", "out.hex"},
       "",
       "pic8prog: out.hex: OUT.HEX exists (names differ only in case), not written over "
       "(--force writes over it)\n"},
      {{"read", "dangling.hex"},
       "",
       "pic8prog: dangling.hex: a link to a file that does not exist, not written through "
       "(--force writes it)\n"},
      {{"read", "--force", "OUT.HEX"},
       "out.hex",
       "pic8prog: OUT.HEX: PIC8PROG_TRACE names the file read would write\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    trace_ = c.trace.empty() ? "" : path("OUT.HEX");
    ExitResult r = run(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.stderr_text, c.message);  // nothing read: no progress line
    EXPECT_EQ(read_text("OUT.HEX"), "old");
    EXPECT_FALSE(fs::exists(path("missing.hex")));
  }
  trace_ = "";
  ExitResult r = run({"read", "out.hex", "--force"});
  EXPECT_EQ(r.status, 0) << r.stderr_text;
  EXPECT_NE(r.stderr_text.find("read 512 words into OUT.HEX, "), std::string::npos)
      << r.stderr_text;
}

// A destination that cannot be written is refused before the port is
// opened (no trace, no simulated chip made), with --force too; the only disk
// test is a temporary file beside the destination, so the current directory
// plays no part.
TEST_F(CommandLine, ReadChecksItsDestinationBeforeThePort) {
  fs::create_directory(path("sub"));
  std::ofstream(path("locked.hex")) << "old";
  fs::permissions(path("locked.hex"), fs::perms::owner_read | fs::perms::group_read);
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"read", "nodir/back.hex"}, "pic8prog: nodir/back.hex: No such directory\n"},
      {{"read", "--force", "sub"}, "pic8prog: sub: File must be .HEX or .OBJ\n"},
      {{"read", "--force", "locked.hex"}, "pic8prog: locked.hex: File is read only\n"},
  };
  fs::create_directory(path("dir.hex"));
  trace_ = path("trace.txt");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    ExitResult r = run(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.stderr_text, c.message);
    EXPECT_FALSE(fs::exists(path("trace.txt")));
    EXPECT_FALSE(fs::exists(path("chip.txt")));
  }
  ExitResult r = run({"read", "--force", "dir.hex"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.stderr_text, "pic8prog: dir.hex: Not a regular file\n");
  EXPECT_FALSE(fs::exists(path("trace.txt")));
  EXPECT_EQ(read_text("locked.hex"), "old");
  trace_ = "";
  // Something named like the screen's scratch directory in the current
  // directory is no concern of the command line's read.
  std::ofstream(path("tqwzvo3")) << "";
  r = run({"-q", "read", "sub/back.hex"});
  EXPECT_EQ(r.status, 0) << r.stderr_text;
  EXPECT_TRUE(fs::exists(path("sub/back.hex")));
  // An OBJ file cannot keep what the summary shows of the configuration and
  // the user ID: said.
  r = run({"read", "sub/back.obj"});
  EXPECT_EQ(r.status, 0) << r.stderr_text;
  EXPECT_NE(r.stderr_text.find("pic8prog: warning: sub/back.obj holds program words only"),
            std::string::npos)
      << r.stderr_text;
}

// On the simulated box the part in the socket is known: the hint names it
// and the option that changes it, instead of guessing at another -d.
TEST_F(CommandLine, AWrongDeviceOnTheSimulatedBoxIsNamed) {
  write_obj("prog.obj", some_words(8));
  const struct {
    std::vector<std::string> args;
    const char* chip;
    const char* said;
  } cases[] = {
      {{"-d", "12c509", "program", "prog.obj"},
       "chip=12c508",
       "not programmed: the simulated socket holds a PIC12C508; sim:chip=12c509 changes it"},
      {{"-d", "12c508", "blank"},
       "chip=12c509",
       "the simulated socket holds a PIC12C509; sim:chip=12c508 changes it"},
      {{"-d", "12c509", "blank"},
       "chip=12c508",
       "warning: the simulated socket holds a PIC12C508; sim:chip=12c509"},
      {{"-d", "12c508", "blank"}, "nochip", "the simulated socket is empty (sim:nochip)"},
      {{"-d", "12c508", "blank"}, "chip=12c508,cal=FFF", "the simulated chip is erased throughout"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    std::remove(path("chip.txt").c_str());
    ExitResult r = run(c.args, c.chip);
    EXPECT_NE(r.stderr_text.find(c.said), std::string::npos) << r.stderr_text;
    EXPECT_EQ(r.stderr_text.find("-d 12c5"), std::string::npos) << r.stderr_text;
  }
}

TEST_F(CommandLine, StandardOutputThatCannotBeWrittenFails) {
  write_obj("prog.obj", some_words(4));
  for (const char* args :
       {"--help", "--version", "ports", "info prog.obj", "off", "--json blank", "--json ports"}) {
    SCOPED_TRACE(args);
    SessionOptions o;
    o.program = "/bin/sh";
    o.args = {"-c", std::string("exec \"$PIC8PROG_BINARY\" ") + args + " >/dev/full"};
    o.env = {{"PIC8PROG_BINARY", built_pic8prog()}};
    o.cwd = scratch_.dir();
    ExitResult r = run_without_terminal(20000, o, nullptr);
    EXPECT_EQ(r.status, 2) << r.stderr_text;
    EXPECT_NE(r.stderr_text.find("can't write to standard output"), std::string::npos)
        << r.stderr_text;
  }
}

// One count of words per run: the bar counts the words that take pulses,
// as the summary does, and a calibration word written into an erased cell
// is one of them.
TEST_F(CommandLine, TheBarAndTheSummaryCountTheSameWords) {
  write_obj("prog.obj", some_words(511));
  ExitResult r = run({"--progress", "bar", "program", "prog.obj"});
  EXPECT_EQ(r.status, 0) << r.stderr_text;
  EXPECT_NE(r.stderr_text.find("511/511 words"), std::string::npos) << r.stderr_text;
  EXPECT_FALSE(
      std::regex_search(r.stderr_text, std::regex("programming +\\[[#.]*\\] +[0-9]+%  [0-9]+/512")))
      << r.stderr_text;
  EXPECT_NE(r.stderr_text.find("programmed and verified 511 words"), std::string::npos);

  std::vector<std::uint16_t> words = some_words(5);
  words.resize(512, 0xFFF);
  words[0x1FF] = 0xC70;
  write_obj("cal.obj", words);
  std::remove(path("chip.txt").c_str());
  r = run({"--add", "program", "cal.obj"}, "chip=12c508,cal=FFF");
  EXPECT_EQ(r.status, 0) << r.stderr_text;
  EXPECT_NE(r.stderr_text.find("programmed and verified 6 words"), std::string::npos)
      << r.stderr_text;
}

// With --json every ending says itself on standard output: an error event
// with the message standard error gives, then the summary, last, with the
// status; a refused command line and a bad file too.
TEST_F(CommandLine, JsonSaysEveryFailure) {
  write_obj("prog.obj", some_words(4));
  std::ofstream(path("bad.hex")) << ":00000001FE\n:bad\n";
  std::ofstream(path("wide.hex")) << ":020000003412B8\n:00000001FF\n";  // word 0x1234
  const struct {
    std::vector<std::string> args;
    int status;
    const char* message;  // the error event's message begins so
  } cases[] = {
      {{"--json", "--wdt", "maybe", "blank"}, 2, "--wdt takes on or off, not 'maybe'"},
      {{"--json", "frob"}, 2, "unknown command 'frob'"},
      {{"frob", "--js"}, 2, "unknown command 'frob'"},
      {{"--json", "program", "missing.hex"}, 2, "missing.hex: Can't open file"},
      {{"--json", "verify", "bad.hex"}, 2, "bad.hex: "},
      {{"--json", "read", "x.txt"}, 2, "x.txt: File must be .HEX or .OBJ"},
      {{"--json", "--force", "verify", "prog.obj"}, 2, "--force is for read"},
      {{"--json", "program", "wide.hex"}, 2, "wide.hex: the file holds words above 0xFFF"},
      {{"--json", "off"}, 2, "off takes no option but -p"},
      {{"--json", "-p", "lpt2", "blank"}, 3, "nothing is attached to LPT2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    std::string out;
    ExitResult r = run(c.args, "chip=12c508", &out);
    EXPECT_EQ(r.status, c.status) << r.stderr_text;
    std::vector<nlohmann::json> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    ASSERT_GE(lines.size(), 2u) << out;
    const nlohmann::json& error = lines[lines.size() - 2];
    EXPECT_EQ(error["event"], "error") << out;
    EXPECT_EQ(error["message"].get<std::string>().rfind(c.message, 0), 0u) << out;
    EXPECT_NE(r.stderr_text.find(error["message"].get<std::string>()), std::string::npos)
        << r.stderr_text;
    EXPECT_EQ(lines.back()["event"], "summary");
    EXPECT_EQ(lines.back()["status"], c.status);
  }
  // ports gives its listing as JSON too.
  std::string out;
  ExitResult r = run({"--json", "ports"}, "chip=12c508", &out);
  EXPECT_EQ(r.status, 0) << r.stderr_text;
  nlohmann::json ports = nlohmann::json::parse(out);
  EXPECT_EQ(ports["event"], "summary");
  EXPECT_EQ(ports["ports"][0]["port"], "LPT1");
  EXPECT_EQ(ports["ports"][0]["box_answers"], true);
  EXPECT_EQ(ports["status"], 0);
}

// Warnings about the chip are prose, broken to fit 80 columns.
TEST_F(CommandLine, WarningsFitEightyColumns) {
  ExitResult r = run({"blank"}, "chip=12c508,nochip");
  EXPECT_EQ(r.status, 0) << r.stderr_text;
  EXPECT_NE(r.stderr_text.find("pic8prog: warning: nothing reads from the chip"), std::string::npos)
      << r.stderr_text;
  std::size_t start = 0;
  while (start < r.stderr_text.size()) {
    std::size_t end = r.stderr_text.find('\n', start);
    if (end == std::string::npos) end = r.stderr_text.size();
    EXPECT_LE(end - start, 80u) << r.stderr_text.substr(start, end - start);
    start = end + 1;
  }
}

}  // namespace

namespace {

// A location that takes its word only at the ninth pulse: the classic loop
// gets it there, the maker's method gives up after eight and fails the chip.
// The summary, --json and the log name the algorithm and its factor.
TEST_F(CommandLine, TheAlgorithmDecidesAndEveryRecordNamesIt) {
  write_obj("prog.obj", some_words(8));
  const struct {
    std::vector<std::string> args;
    int status;
    const char* algorithm;
    int factor;
  } cases[] = {{{}, 0, "classic", 2},
               {{"--algorithm", "maker"}, 1, "maker", 11},
               {{"--algorithm=maker", "--overprogram=3"}, 1, "maker", 3},
               {{"--overprogram", "5"}, 0, "classic", 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.algorithm + std::to_string(c.factor));
    fs::remove(path("chip.txt"));
    std::vector<std::string> args = c.args;
    for (const char* a : {"--json", "--progress=none", "--log", "log.json", "program", "prog.obj"})
      args.push_back(a);
    std::string out;
    ExitResult r = run(args, "chip=12c508,pulses=3:9", &out);
    EXPECT_EQ(r.status, c.status) << r.stderr_text;
    const nlohmann::json s = json_lines(out).back();
    EXPECT_EQ(s["algorithm"], c.algorithm);
    EXPECT_EQ(s["overprogram"], c.factor);
    if (c.status == 0) {
      EXPECT_EQ(s["largest_pulses"], 9 * (1 + c.factor));
      std::string line = "  algorithm " + std::string(c.algorithm) + ", overprogram " +
                         std::to_string(c.factor) + " x N\n";
      EXPECT_NE(r.stderr_text.find(line), std::string::npos) << r.stderr_text;
    } else {
      EXPECT_EQ(s["unprogrammed"][0]["location"], "0x003");
      EXPECT_NE(r.stderr_text.find("1 location did not program after its last pulse"),
                std::string::npos)
          << r.stderr_text;
    }
    std::string log = read_text("log.json");
    nlohmann::json record = nlohmann::json::parse(log.substr(log.rfind('\n', log.size() - 2) + 1));
    EXPECT_EQ(record["pulses"]["algorithm"], c.algorithm);
    EXPECT_EQ(record["pulses"]["overprogram"], c.factor);
  }
}

// Blank, verify and read name the rules too, in --json's summary and in
// each log record, whether they end well, fail or find no box.
TEST_F(CommandLine, EveryCommandsRecordNamesTheAlgorithm) {
  write_obj("prog.obj", some_words(8));
  ASSERT_EQ(run({"program", "prog.obj"}).status, 0);
  const struct {
    std::vector<std::string> command;
    int status;
    const char* chip;
  } cases[] = {{{"blank"}, 1, "chip=12c508"},
               {{"verify", "prog.obj"}, 0, "chip=12c508"},
               {{"read", "back.hex"}, 0, "chip=12c508"},
               {{"blank"}, 3, "sense=low"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command[0] + std::string(" ") + c.chip);
    fs::remove(path("log.json"));
    fs::remove(path("back.hex"));
    std::vector<std::string> args = {"--json", "--algorithm", "maker",   "--overprogram",
                                     "3",      "--log",       "log.json"};
    args.insert(args.end(), c.command.begin(), c.command.end());
    std::string out;
    ExitResult r = run(args, c.chip, &out);
    EXPECT_EQ(r.status, c.status) << r.stderr_text;
    const nlohmann::json s = json_lines(out).back();
    EXPECT_EQ(s["algorithm"], "maker") << out;
    EXPECT_EQ(s["overprogram"], 3) << out;
    const nlohmann::json record = nlohmann::json::parse(read_text("log.json"));
    EXPECT_EQ(record["pulses"]["algorithm"], "maker") << record;
    EXPECT_EQ(record["pulses"]["overprogram"], 3) << record;
  }
}

}  // namespace

namespace {

// The family on the command line: a protected A part reads its calibration
// word back and says so; a file's calibration word that is no MOVLW never
// goes into an erased cell.
TEST_F(CommandLine, TheFamilysCalibrationWord) {
  write_obj("prog.obj", some_words(4));
  for (const char* part : {"12c508", "12c508a"}) {
    SCOPED_TRACE(part);
    fs::remove(path("chip.txt"));
    std::string chip = std::string("chip=") + part + ",cal=C40";
    ASSERT_EQ(run({"-q", "-d", part, "--cp", "on", "program", "prog.obj"}, chip).status, 0);
    fs::remove(path("back.obj"));
    ExitResult r = run({"-d", part, "read", "back.obj"}, chip);
    EXPECT_EQ(r.status, 0) << r.stderr_text;
    std::string back = read_text("back.obj");
    ASSERT_EQ(back.size(), 1024u);
    bool a_part = part[6] == 'a';
    EXPECT_EQ(back.substr(0x1FF * 2), a_part ? std::string("\x40\x0C", 2) : std::string(2, '\0'));
    // The warning as one line, without the breaks that fit it to 80 columns.
    std::string said = r.stderr_text;
    for (std::size_t at; (at = said.find("\n  ")) != std::string::npos;) said.replace(at, 3, " ");
    EXPECT_NE(said.find(a_part ? "from 0x040 to 0x1FE read as 0x000, not as what it holds; the "
                                 "calibration word at 0x1FF still reads"
                               : "its words from 0x040 on read as 0x000"),
              std::string::npos)
        << said;
    EXPECT_EQ(r.stderr_text.find("mistuned"), std::string::npos) << r.stderr_text;
  }

  std::vector<std::uint16_t> words = some_words(4);
  words.resize(512, 0x0FFF);
  words[511] = 0x123;
  write_obj("badcal.obj", words);
  fs::remove(path("chip.txt"));
  ExitResult r = run({"--add", "program", "badcal.obj"}, "chip=12c508,cal=FFF");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.stderr_text.find("not programmed: the file's calibration word 0x123 for the erased "
                               "cell at 0x1FF is not a MOVLW (0xCkk)"),
            std::string::npos)
      << r.stderr_text;
  EXPECT_EQ(read_text("chip.txt").find("025"), std::string::npos) << "no word was burned";
}

}  // namespace

namespace {

// The built binary with --box: a definition of the examples programs and
// verifies on the simulated chip wired by it, and a refused one ends the
// run, the full-screen program's included, before the chip file is made.
TEST_F(CommandLine, ABoxDefinitionIsTakenOrRefusedBeforeAnyPort) {
  write_obj("prog.obj", some_words(32));
  std::string box = std::string(PIC8PROG_SOURCE_DIR) + "/boxes/active-high.box";
  ExitResult r = run({"-q", "--box", box, "program", "prog.obj"});
  EXPECT_EQ(r.status, 0) << r.stderr_text;
  ScratchDir::write_file(path("bad.box"), "vdd = data 3 low\nvpp = data 2 low\noff = 0xF7\n");
  fs::remove(path("chip.txt"));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--box", "bad.box", "blank"}, {"--box", "bad.box"}}) {
    r = run(args);
    EXPECT_EQ(r.status, 2) << r.stderr_text;
    EXPECT_NE(r.stderr_text.find("pic8prog: --box: bad.box:3: clock is missing"), std::string::npos)
        << r.stderr_text;
    EXPECT_FALSE(fs::exists(path("chip.txt"))) << "the simulated box was attached";
  }
}

}  // namespace
