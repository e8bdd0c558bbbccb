// "-" as the file of a command: standard input for program, verify and
// info, standard output for read, through real pipes and redirections of a
// shell, on a simulated chip kept in a file.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/vterm_session.h"
#include "support/built_program.h"
#include "support/scratch_dir.h"

namespace {

class DashFile : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return scratch_.path(name); }

  // Runs a shell line in the test's directory, $P standing for pic8prog, on
  // the simulated chip of chip.txt; its standard output in *out.
  ExitResult shell(const std::string& line, std::string* out = nullptr) {
    SessionOptions o;
    o.program = "/bin/sh";
    o.args = {"-c", "P=\"$PIC8PROG_BINARY\"; " + line};
    o.cwd = scratch_.dir();
    o.env = {{"PIC8PROG_BINARY", built_pic8prog()},
             {"PIC8PROG_LPT1", "sim:chip=12c508,file=" + path("chip.txt")}};
    std::string discard;
    return run_without_terminal(20000, o, out ? out : &discard);
  }
  std::string read_text(const std::string& name) { return ScratchDir::read_file(path(name)); }
  void write_text(const std::string& name, const std::string& text) {
    std::ofstream(path(name), std::ios::binary) << text;
  }

  ScratchDir scratch_;
};

// Two words and nothing else: 0x0C0A at 0, 0x0A25 at 1.
const char* const TwoWords = ":040000000A0C250AB7\n:00000001FF\n";

TEST_F(DashFile, ProgramVerifyReadAndInfoThroughPipes) {
  write_text("prog.hex", TwoWords);
  ExitResult r = shell("cat prog.hex | \"$P\" --progress=none program -");
  EXPECT_EQ(r.status, 0) << r.stderr_text;
  EXPECT_NE(r.stderr_text.find("programmed and verified 2 words"), std::string::npos)
      << r.stderr_text;

  // Standard output holds the image and nothing else; the summary is on
  // standard error.
  r = shell("\"$P\" --progress=none read - > back.hex");
  EXPECT_EQ(r.status, 0) << r.stderr_text;
  const std::string back = read_text("back.hex");
  EXPECT_EQ(back.rfind(":", 0), 0u) << back;
  EXPECT_EQ(back.find("read"), std::string::npos) << back;
  std::string out;
  EXPECT_EQ(shell("\"$P\" info - < back.hex", &out).status, 0);
  EXPECT_EQ(out.rfind("standard input: Intel HEX, 3 program words used: 0x000-0x001, 0x1FF\n", 0),
            0u)
      << out;
  EXPECT_NE(r.stderr_text.find("read 512 words into standard output"), std::string::npos)
      << r.stderr_text;

  r = shell("\"$P\" --progress=none verify - < back.hex");
  EXPECT_EQ(r.status, 0) << r.stderr_text;

  // --format chooses for "-" and over a name's extension, both ways.
  r = shell("\"$P\" --progress=none --format obj read - | cat > back.bin");
  EXPECT_EQ(r.status, 0) << r.stderr_text;
  EXPECT_EQ(read_text("back.bin").size(), 1024u);
  EXPECT_NE(r.stderr_text.find("standard output holds program words only"), std::string::npos)
      << r.stderr_text;
  r = shell("\"$P\" info --format=obj - < back.bin", &out);
  EXPECT_EQ(r.status, 0) << r.stderr_text;
  EXPECT_EQ(
      out.rfind("standard input: OBJ word image, 3 program words used: 0x000-0x001, 0x1FF\n", 0),
      0u)
      << out;
  r = shell("\"$P\" --progress=none --format obj verify back.bin");
  EXPECT_EQ(r.status, 0) << r.stderr_text;
  r = shell(
      "\"$P\" --progress=none --format hex read copy.bin && \"$P\" info --format hex copy.bin",
      &out);
  EXPECT_EQ(r.status, 0) << r.stderr_text;
  EXPECT_NE(out.find("copy.bin: Intel HEX"), std::string::npos) << out;
}

// What cannot work is refused before the port is touched, the chip's file
// left as it was.
TEST_F(DashFile, WhatCannotWorkIsRefusedBeforeThePort) {
  write_text("prog.hex", TwoWords);
  const struct {
    const char* line;
    const char* says;
  } cases[] = {
      {"\"$P\" read - >&-", "pic8prog: standard output: closed\n"},
      {"\"$P\" read - 1<prog.hex", "standard output: not open for writing"},
      {"\"$P\" --json read - > out.txt", "where --json would write too"},
      {"\"$P\" program - <&-", "pic8prog: standard input: closed\n"},
      {"\"$P\" --loop program - < prog.hex", "--loop takes its keys from standard input"},
      {"head -c 2000000 /dev/zero | \"$P\" program -", "standard input: more than 1 MB"},
      {"echo nonsense | \"$P\" verify -", "pic8prog: standard input: "},
      {"\"$P\" --format elf info prog.hex", "--format takes hex or obj, not 'elf'"},
      {"\"$P\" --format hex blank", "--format is for program, verify, read and info"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ExitResult r = shell(c.line);
    EXPECT_EQ(r.status, 2) << r.stderr_text;
    EXPECT_NE(r.stderr_text.find(c.says), std::string::npos) << r.stderr_text;
    EXPECT_EQ(r.stderr_text.find("reading"), std::string::npos) << r.stderr_text;
    EXPECT_EQ(read_text("chip.txt"), "") << "the chip was touched";
  }
}

}  // namespace
