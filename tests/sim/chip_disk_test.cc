// The chip file and the rule log on the program's own disk: written through
// word by word, refused at the start when they cannot be kept, never left
// half written, and a failed write said rather than lost.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "chip_file_fixture.h"
#include "platform/simulated/sim_disk_test_hooks.h"
#include "sim/box.h"
#include "sim/chip.h"
#include "sim/chip_file.h"
#include "support/file_size_limit.h"
#include "test_host.h"

namespace fs = std::filesystem;

namespace {

class ChipDisk : public ChipFile {
 protected:
  void TearDown() override {
    sim_disk_clear_injected_error();
    ChipFile::TearDown();
  }
  std::string blank_text() {
    SimChip chip(options());
    return sim_chip_text(chip);
  }
  bool exists(const std::string& suffix) { return fs::exists(path_ + suffix); }
};

// A word is in the file as soon as it took its pulses, while the box is still
// on: a process ended by a signal then leaves the chip as it was.
TEST_F(ChipDisk, WordsGoToTheFileAsTheyProgram) {
  std::unique_ptr<SimBox> box = box_for();
  TestHost host(box.get());
  host.open_visit();
  host.increment();
  ASSERT_EQ(host.program_word(0x123), 1);
  EXPECT_NE(contents().find("\n000 123 FFF FFF"), std::string::npos) << contents();
  host.increment();
  ASSERT_EQ(host.program_word(0x456), 1);
  EXPECT_NE(contents().find("\n000 123 456 FFF"), std::string::npos) << contents();
  EXPECT_EQ(contents().size(), blank_text().size());
  EXPECT_FALSE(exists(".tmp"));
  EXPECT_TRUE(exists(".lock")) << "the chip is taken while the box lives";
  host.power_off();
  box.reset();
  EXPECT_FALSE(exists(".lock"));
}

// What cannot hold the chip, or could not be written later, is refused when
// the box is made, and the file is left as it was.
TEST_F(ChipDisk, RefusedAtTheStart) {
  enum Kind { Fifo, Directory, ReadOnly, InUse, SizeLimit };
  const struct {
    Kind kind;
    const char* error;
  } cases[] = {{Fifo, "not a regular file"},
               {Directory, "not a regular file"},
               {ReadOnly, "read only"},
               {InUse, "is in use"},
               {SizeLimit, "file size limit (ulimit -f) of 1000 bytes"}};
  for (const auto& c : cases) {
    fs::remove_all(path_);
    std::string blank = blank_text();
    std::unique_ptr<SimBox> holder;
    std::unique_ptr<FileSizeLimit> limit;
    switch (c.kind) {
      case Fifo: ASSERT_EQ(mkfifo(path_.c_str(), 0644), 0); break;
      case Directory: fs::create_directory(path_); break;
      case ReadOnly:
        write(blank);
        fs::permissions(path_, fs::perms::owner_read | fs::perms::group_read);
        break;
      case InUse: holder = box_for(); break;
      case SizeLimit:
        write(blank);
        limit = std::make_unique<FileSizeLimit>(1000);
        break;
    }
    std::string error;
    EXPECT_EQ(open_box(&error), nullptr) << c.error;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_NE(error.find(path_), std::string::npos) << error;
    if (c.kind != Fifo && c.kind != Directory) {
      EXPECT_EQ(contents(), blank) << c.error;
    }
    EXPECT_FALSE(exists(".tmp")) << c.error;
    EXPECT_EQ(exists(".lock"), c.kind == InUse) << c.error;
  }
}

// A word that could not be written goes to the file with the whole chip at
// the end of the visit.
TEST_F(ChipDisk, AFailedWriteIsMadeGoodAtTheEndOfTheVisit) {
  std::unique_ptr<SimBox> box = box_for();
  TestHost host(box.get());
  host.open_visit();
  host.increment();
  sim_disk_inject_error(SimDiskCall::Write, EIO);
  ASSERT_EQ(host.program_word(0x123), 1);
  EXPECT_NE(box->write_error().find("Input/output error"), std::string::npos) << box->write_error();
  host.power_off();
  EXPECT_EQ(box->write_error(), "");
  EXPECT_NE(contents().find("\n000 123 FFF"), std::string::npos) << contents();
  EXPECT_FALSE(exists(".tmp"));
}

// When the whole file cannot be put in place either, the old one stays whole,
// no temporary file is left, and saving says so until it succeeds.
TEST_F(ChipDisk, AChipThatCannotBeSavedIsSaid) {
  std::unique_ptr<SimBox> box = box_for();
  std::string blank = contents();
  TestHost host(box.get());
  host.open_visit();
  host.increment();
  sim_disk_inject_error(SimDiskCall::Write, ENOSPC);
  ASSERT_EQ(host.program_word(0x123), 1);
  for (SimDiskCall call : {SimDiskCall::Write, SimDiskCall::Sync, SimDiskCall::Rename}) {
    sim_disk_inject_error(call, EIO);
    std::string error;
    EXPECT_EQ(box->save(&error), -1) << static_cast<int>(call);
    EXPECT_NE(error.find("Input/output error"), std::string::npos) << error;
    EXPECT_EQ(contents(), blank);
    EXPECT_FALSE(exists(".tmp"));
  }
  std::string error;
  EXPECT_EQ(box->save(&error), 0) << error;
  EXPECT_NE(contents().find("\n000 123 FFF"), std::string::npos) << contents();
  host.power_off();
}

// A file size limit lowered during the run: the write fails with EFBIG
// instead of SIGXFSZ ending the program (the test process would die of it).
TEST_F(ChipDisk, AFileSizeLimitMidRunFailsTheWriteNotTheProgram) {
  std::unique_ptr<SimBox> box = box_for();
  std::string blank = contents();
  TestHost host(box.get());
  host.open_visit();
  host.skip(1 + 0x100);
  {
    FileSizeLimit limit(200);
    ASSERT_EQ(host.program_word(0x0AB), 1);
    EXPECT_NE(box->write_error().find("File too large"), std::string::npos) << box->write_error();
    host.power_off();
    EXPECT_NE(box->write_error().find("File too large"), std::string::npos) << box->write_error();
    EXPECT_EQ(contents(), blank);
    EXPECT_FALSE(exists(".tmp"));
  }
  std::string error;
  EXPECT_EQ(box->save(&error), 0) << error;
  EXPECT_NE(contents().find("\n100 0AB FFF"), std::string::npos) << contents();
}

// Words programmed before the supply went stay in the file; the chip file
// removed during a visit comes back at its end.
TEST_F(ChipDisk, TheFileFollowsTheChipWhateverHappensToTheBox) {
  std::unique_ptr<SimBox> box = box_for("12c508", "sense-drop=100000");
  TestHost host(box.get());
  host.open_visit();
  host.increment();
  ASSERT_EQ(host.program_word(0x123), 1);
  fs::remove(path_);
  host.power_off();
  EXPECT_NE(contents().find("\n000 123 FFF"), std::string::npos) << contents();
  host.open_visit();
  host.increment();
  host.increment();
  while (box->accesses() < 100000) host.program_word(0x000, 1);
  box.reset();
  std::unique_ptr<SimBox> again = box_for();
  EXPECT_EQ(again->chip().program[0], 0x123);
  EXPECT_EQ(again->chip().program[1], 0x000);
}

// log=PATH: one line per broken rule, as the box keeps them, out at the end
// of each visit; a log left from an earlier run starts empty.
TEST_F(ChipDisk, TheRuleLogIsWrittenAtTheEndOfEachVisit) {
  std::string log = (dir_ / "rules.log").string();
  std::ofstream(log) << "an old run\n";
  std::unique_ptr<SimBox> box = box_for("12c508", "log=" + log);
  EXPECT_EQ(contents_of(log), "");
  auto lines = [&] {
    std::string text;
    for (const std::string& line : box->rule_log()) text += line + "\n";
    return text;
  };
  TestHost host(box.get());
  host.clear(0x08);
  host.out(0xF0);  // VPP raised with the clock high
  host.power_off();
  std::string first = lines();
  ASSERT_NE(first, "");
  EXPECT_EQ(contents_of(log), first);
  host.out(0xFB);  // VPP raised while VDD is off, and no visit ends
  ASSERT_NE(lines(), first);
  EXPECT_EQ(contents_of(log), first);
  std::string error;
  EXPECT_EQ(box->save(&error), 0) << error;
  EXPECT_EQ(contents_of(log), lines());
  EXPECT_EQ(box->log_error(), "");
}

TEST_F(ChipDisk, ARuleLogThatIsNoRegularFileIsRefused) {
  std::string log = (dir_ / "rules.fifo").string();
  ASSERT_EQ(mkfifo(log.c_str(), 0644), 0);
  std::string error;
  EXPECT_EQ(open_box(&error, "12c508", "log=" + log), nullptr);
  EXPECT_NE(error.find("cannot write the rule log: " + log + ": not a regular file"),
            std::string::npos)
      << error;
  EXPECT_FALSE(exists(".lock"));
}

}  // namespace
