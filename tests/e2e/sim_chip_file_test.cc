// A simulated chip kept in a file, as a user's runs see it: what cannot hold
// the chip is refused at the start (status 3), a chip in use by another
// process is not taken, and a box that loses its supply never ends well.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "e2e/vterm_session.h"
#include "support/file_size_limit.h"
#include "support/scratch_dir.h"

namespace {

class SimChipFile : public ::testing::Test {
 protected:
  std::string chip_path() const { return scratch_.path("chip.txt"); }
  ExitResult run(std::vector<std::string> args, const std::string& more = "") {
    SessionOptions o;
    o.args = std::move(args);
    o.cwd = scratch_.dir();
    o.env = {{"PIC8PROG_LPT1", "sim:file=" + chip_path() + more}};
    return run_without_terminal(20000, o);
  }

  ScratchDir scratch_;
};

TEST_F(SimChipFile, WhatCannotHoldTheChipIsRefusedAtTheStart) {
  enum Kind { Fifo, Directory, ReadOnly, SizeLimit };
  const struct {
    Kind kind;
    const char* reason;
  } cases[] = {{Fifo, "not a regular file"},
               {Directory, "not a regular file"},
               {ReadOnly, "the file is read only"},
               {SizeLimit, "the file size limit (ulimit -f)"}};
  // A chip file as a first run leaves it.
  ASSERT_EQ(run({"-q", "blank"}).status, 0);
  std::string blank = ScratchDir::read_file(chip_path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    std::filesystem::remove_all(chip_path());
    std::unique_ptr<FileSizeLimit> limit;
    switch (c.kind) {
      case Fifo: ASSERT_EQ(mkfifo(chip_path().c_str(), 0644), 0); break;
      case Directory: std::filesystem::create_directory(chip_path()); break;
      case ReadOnly:
        ScratchDir::write_file(chip_path(), blank);
        chmod(chip_path().c_str(), 0444);
        break;
      case SizeLimit:
        ScratchDir::write_file(chip_path(), blank);
        limit = std::make_unique<FileSizeLimit>(1024);
        break;
    }
    ExitResult r = run({"blank"});
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 3) << r.stderr_text;
    // A port that could not be taken is no box that did not answer.
    EXPECT_NE(r.stderr_text.find("LPT1 cannot be used: sim: " + chip_path() + ": " + c.reason),
              std::string::npos)
        << r.stderr_text;
  }
}

// The full-screen program holds the chip while it runs; a second process is
// refused, and gets the chip once the first has ended.
TEST_F(SimChipFile, ASecondProcessFindsTheChipInUse) {
  SessionOptions o;
  o.cwd = scratch_.dir();
  o.env = {{"PIC8PROG_LPT1", "sim:file=" + chip_path()}};
  VtermSession s(o);
  ASSERT_TRUE(s.wait_for_text("LPT1: simulated programmer box (12C508)"));
  ExitResult r = run({"blank"});
  EXPECT_EQ(r.status, 3) << r.stderr_text;
  EXPECT_NE(r.stderr_text.find("the simulated chip in " + chip_path() + " is in use"),
            std::string::npos)
      << r.stderr_text;
  exit_by_file_exit(s);
  r = run({"blank"});
  EXPECT_EQ(r.status, 0) << r.stderr_text;
}

// The supply goes in the middle of Program: whatever the program makes of
// it, it does not end as a success.
TEST_F(SimChipFile, ABoxThatLosesItsSupplyNeverEndsWell) {
  std::ofstream obj(scratch_.path("prog.obj"), std::ios::binary);
  for (int a = 0; a < 16; ++a) obj << static_cast<char>(a * 3 + 1) << '\0';
  obj.close();
  ExitResult r = run({"program", "prog.obj"}, ",sense-drop=20000");
  ASSERT_TRUE(r.exited);
  EXPECT_NE(r.status, 0) << r.stderr_text;
  EXPECT_EQ(r.stderr_text.find("programmed and verified"), std::string::npos) << r.stderr_text;
}

}  // namespace
